// Every text the student reads, by section and key. Sections that belong to later screens start
// empty and are filled by those screens' authors; a key that is missing shows itself, never a blank.

export interface StringTable {
  readonly [key: string]: string | StringTable;
}

const app = {
  name: 'لودارا',
  tagline: 'لتعليم الموسيقى الشرقية والعربية',
  saveFailed: 'تعذّر حفظ تقدّمك — مساحة الحفظ ممتلئة، فلم يُحفَظ آخر ما فعلته.',
};

const nav = {
  journey: 'الرحلة',
  tuner: 'الدوزان',
  freeplay: 'عزف حر',
  progress: 'تقدّمي',
  settings: 'الإعدادات',
  compose: 'تلحين',
  rooms: 'الغرف',
};

const journey = {
  title: 'رحلة التعلّم',
  subtitle: 'دروسك بالترتيب — كلٌّ يبني على ما قبله',
  unit: 'الوحدة',
  locked: 'أكمل الدرس السابق أولاً',
  status: {
    done: 'مكتمل',
    inProgress: 'قيد التعلّم',
    todo: 'لم يبدأ',
    locked: 'مُقفل',
  },
};

const lesson = {
  back: 'رجوع إلى الرحلة',
  next: 'التالي',
  prev: 'السابق',
  card: 'بطاقة',
  exercises: 'تمارين هذا الدرس',
  markDone: 'أنهيت الدرس',
  listen: 'استمع',
};

const common = {
  loading: 'لحظة…',
  cents: 'سنت',
  bpm: 'نبضة/دقيقة',
};

const error = {
  card: 'تعذّر عرض هذا التمرين',
  retry: 'حاول مرة أخرى',
  back: 'العودة',
  noQuestions: 'هذا التمرين بلا أسئلة — لا شيء أعرضه',
};

const instrument = {
  title: 'الآلة',
  help: 'النظرية مشتركة بين الآلات، ولكل آلة مسارها الخاص فوقها: أوتارها ولوحتها وتمارين عزفها. ما يتبدّل مع الآلة هو ما يسمعه الكاشف — ولذلك يبقى التقييم مغلقاً على الآلة التي لم يُقَس صوتها بعد.',
  soon: 'قريباً',
  lessonsFull: 'مسارها كامل، والتقييم يعمل',
  worksHere: 'مسارها الخاص، والدوزان والعزف الحر والتلحين',
  theoryOnly: 'مسارها الخاص والنظرية المشتركة — التقييم ينتظر قياس صوتها',
  qanunWhy: 'القانون ليس عوداً بأوتار أخرى: كل جوقة نغمة مستقلّة، وأرباع التون تأتي من العُرَب لا من موضع الإصبع. النظرية المشتركة تنفعك اليوم؛ أما الدوزان والعزف فينتظران قياس صوت قانون حقيقي — ثلاثة أوتار متّحدة في كل جوقة لم يُقَس أثرها على الكاشف بعد.',
};

const settings = {
  title: 'الإعدادات',
  audio: 'الصوت',
  inputDevice: 'الميكروفون',
  latency: 'معايرة التأخير',
  calibrate: 'عايِر الآن',
  latencyHelp: 'يشغّل التطبيق نقرة ويستمع إليها ليعرف تأخير جهازك',
  tuning: 'الدوزان والنغمات',
  digits: 'نظام الأرقام',
  digitsArabic: 'عربية (٠١٢٣)',
  digitsWestern: 'لاتينية (0123)',
  sixthCourse: 'أضف وتر دو الغليظ',
  reducedMotion: 'تقليل الحركة',
  data: 'البيانات',
  exportData: 'احفظ نسخة من تقدّمي',
  resetData: 'امسح كل التقدّم',
  resetConfirm: 'سيُمسح كل تقدّمك. هل أنت متأكد؟',
  resetYes: 'نعم، امسح كل شيء',
  resetNo: 'لا، أبقِ تقدّمي',
};

const tools = {
  title: 'الأدوات',
  open: 'افتح الأدوات',
  close: 'أغلق',
  metronome: 'البندول',
  reference: 'نغمة مرجعية — الأوتار المفتوحة',
  start: 'شغّل',
  stop: 'أوقف',
};

const practice = {
  done: 'تمّ',
  todo: 'بقي',
};

const usage = {
  label: 'تسجيل بيانات التطوير',
  help: 'يكتب ما يحدث أثناء الاستعمال في مجلد usagedata داخل مشروع التطبيق، لضبط قياسات الكاميرا على عزف حقيقي بدل التخمين. لا يُرسَل شيء إلى أي مكان، ويعمل في وضع التطوير فقط.',
  enable: 'سجّل الأحداث والمحاولات',
  frames: 'واحفظ صوراً من الكاميرا أيضاً',
  framesWarn: 'الصور تُحفَظ على القرص في usagedata/…/frames. هذا يُبطل وعد «الصورة لا تُحفَظ» ما دام مفعّلاً، ولذلك تقوله المرآة صراحةً أثناء التسجيل.',
  where: 'المجلد: usagedata/ — مُستثنى من git',
  recording: 'التسجيل التشخيصي يعمل — تُحفَظ الأرقام على قرصك',
  recordingFrames: 'التسجيل التشخيصي يعمل — تُحفَظ الأرقام وصور من الكاميرا على قرصك',
};

// Filled by the screens that own them; the few keys the settings screen already shows are here.
const exercise = {
  metronome: 'البندول',
  start: 'ابدأ',
  stop: 'إيقاف',
  retry: 'أعد المحاولة',
  listening: 'أستمع إليك…',
  countIn: 'عدّة الدخول',
  micOff: 'شغّل الميكروفون لتبدأ',
  score: 'النتيجة',
  showFingering: 'أظهر أماكن الأصابع',
  nextAt: 'التالية: {name} — {where}',
  reveal: 'اكشف',
  hearCard: 'أسمعني هذه النغمة',
  again: 'أعده عليّ',
  good: 'أعرفها',
  easy: 'سهلة',
  tapPrompt: 'أين تُعزف هذه النغمة؟',
  correct: 'صحيح',
  incorrect: 'غير صحيح',
  checkAnswer: 'تحقّق',
  clear: 'امسح',
  writePrompt: 'اكتب السلم على المدرج',
};
const tuner = {
  title: 'الدوزان',
  prompt: 'اعزف وتراً مفتوحاً',
  waiting: 'بانتظار الصوت…',
  inTune: 'مضبوط',
  tooLow: 'منخفض — شدّ الوتر',
  tooHigh: 'مرتفع — أرخِ الوتر',
  referencePitch: 'نغمة المرجع',
  preset: 'الدوزان',
  playReference: 'أسمعني النغمة',
};
const feedback = {
  perfect: 'أحسنت — {name} مضبوطة تماماً',
  slightlyOff: '{name} قريبة جداً — فرق {cents} سنت فقط',
  wrongNote: 'عزفت {playedName} بدل {name} في النغمة {ordinal}',
  wrongQuarter: 'عزفت {playedName} بدل {name} — الفرق ربع تون، وهو نغمة أخرى تماماً في الموسيقى العربية',
  missed: 'لم أسمع النغمة {ordinal} ({name})',
  extra: 'نغمة زائدة بعد {name} — لا بأس، تابع',
  rushed: 'استعجلت على الضربة — كنت متقدّماً {ms} جزءاً من الثانية',
  dragged: 'تأخّرت عن الضربة {ms} جزءاً من الثانية — خلّيك مع البندول',
};
const result = {
  perfect: 'ممتاز! {title} بلا خطأ واحد ✓',
  pass: 'أحسنت — اجتزت {title} بنتيجة {score}٪',
  fail: 'قريب! نتيجتك {score}٪ — راجع النغمات المعلّمة وأعد المحاولة',
  silence: 'لم أسمع عزفاً — تأكّد من الميكروفون ثم أعد المحاولة',
  weakest: 'أكثر نغمة تحتاج مراجعة: {name}',
};
// Each grade's key is the grade itself, so a verdict's grade reads its own text.
const grade = {
  'ممتاز': 'ممتاز',
  'جيد': 'جيد',
  'راجع': 'راجع',
};
const live = {
  done: 'انتهى — أحسنت',
  waitingFor: 'التالية: {name}',
  onTarget: 'مضبوطة',
  raise: 'ارفع قليلاً — {cents} سنت',
  lower: 'أنزل قليلاً — {cents} سنت',
  wrongNote: 'أنت على {heard} — المطلوب {name}',
  wrongQuarter: 'أنت على {heard} — المطلوب {name}، والفرق بينهما ربع تون',
  hearIt: 'أسمعني إياها',
};
const attempt = {
  bestOf: 'نتيجتك من المحاولة {chosen} من {total} — أفضل ما عزفت',
  freePlay: 'سمعتُ عزفاً، لكن لم أتبيّن فيه هذا التمرين — فلم أحتسب نتيجة. تمرّن كما تشاء؛ حين تعزف التمرين سأعرفه.',
  countItAnyway: 'بل كانت محاولة — احسبها',
  heardNothing: 'لم أسمع شيئاً في هذه المحاولة، فلم أحتسب لها نتيجة. تأكّد من الميكروفون ثم ابدأ من جديد.',
};
const freeplay = {
  title: 'عزف حر',
  prompt: 'اعزف ما شئت — سأخبرك بما تعزفه',
  silence: 'لا أسمع شيئاً بعد',
  register: 'المنطقة',
};
const progress = {
  title: 'تقدّمي',
  streak: 'أيام متتالية',
  lessonsDone: 'دروس مكتملة',
  attempts: 'المحاولات',
  practiceTime: 'زمن التمرين',
  noAttempts: 'لا محاولات بعد — ابدأ بأول تمرين',
  minutes: 'دقيقة',
  notYet: 'لم تبدأ',
};
const compose = {
  untitled: 'لحن بلا اسم',
  share: {
    title: 'نقل الألحان',
    save: 'احفظ ألحاني في ملف',
    load: 'أدخِل ملفاً',
    why: 'احفظ ألحانك في ملف، أو أدخِل ملفاً من جهاز آخر أو من صديق. الألحان تُضاف نسخاً جديدة ولا تكتب فوق شيء عندك، ولا يُمسّ سواها — لا إعداداتك ولا تقدّمك.',
    added: 'أضفتُ {n}.',
    // One text per import failure word.
    unreadable: 'لم أستطع قراءة هذا الملف — ليس ملفاً صالحاً.',
    notOurs: 'هذا ليس ملف لودارا.',
    tooNew: 'هذا الملف من نسخة أحدث من التطبيق. لن أقرأه نصف قراءة — حدّث التطبيق أوّلاً.',
    empty: 'لا ألحان في هذا الملف.',
    noRoom: 'لا يتّسع مكان الحفظ لألحان هذا الملف — لم أُضِف منها شيئاً.',
  },
};
const vision = {};

export const strings: StringTable = {
  app, nav, journey, lesson, common, error, instrument, settings, tools, practice, usage,
  exercise, feedback, result, grade, live, attempt, tuner, freeplay, progress, compose, vision,
};

export type TranslateValues = Readonly<Record<string, string | number>>;

/** Looks a dotted key up in a table; the key itself stands in for anything missing or not a text. */
export function translateIn(table: StringTable, key: string, values?: TranslateValues): string {
  let node: string | StringTable | undefined = table;
  for (const part of key.split('.')) {
    if (typeof node !== 'object' || !Object.hasOwn(node, part)) return key;
    node = node[part];
  }
  if (typeof node !== 'string') return key;
  if (!values) return node;
  return node.replace(/\{(\w+)\}/g, (whole, word: string) =>
    Object.hasOwn(values, word) ? String(values[word]) : whole);
}

export function translate(key: string, values?: TranslateValues): string {
  return translateIn(strings, key, values);
}
