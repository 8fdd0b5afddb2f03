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
  title: 'التلحين',
  prompt: 'اعزف أو دندن، وسأكتب لك النغمات',
  desktopOnly: 'الاستماع الحقيقي يعمل في تطبيق سطح المكتب',
  sourceTitle: 'من أين أسمعك؟',
  source: {
    instrument: 'من {name}',
    pluckedHelp: 'أسمع الوتر وأفصل النغمات عند كل ضربة.',
    bowedHelp: 'أسمع {name}. أفصل النغمات من خطّ الطبقة لا من الضربات — القوس الواحد قد يحمل نغمتين بلا نبرة بينهما، والاهتزاز يتّسع له المدى.',
    voice: 'دندنة بصوتك',
    voiceHelp: 'أسمع صوتك. الدندنة تنزلق بين النغمات ولا تُضرب، فأفصلها بالنغمة نفسها لا بالضربة — دندن كل نغمة واضحة قليلاً.',
    song: 'غناء بالكلمات',
    songHelp: 'أسمع الغناء بالكلمات، ومعه آلة إن عزفت. الحروف تقطع النغمة فأصلها، والنغمة الواحدة آخذ وسط ما سمعته فيها. لا أفصل صوتين يعزفان لحنين مختلفين في وقت واحد — أسمع خطاً واحداً، فإن غنّيت والعود يخالفك كتبتُ أحدهما.',
  },
  heardAs: 'أفصل النغمة عن جارتها عند {cents} سنتاً — أضيق من ربع التون، حتى تبقى سيكاه سيكاه ولا تصير مي.',
  record: 'سجّل',
  stop: 'أوقف',
  listening: 'أسمعك… اعزف لحنك ثم أوقف',
  play: 'اسمع ما كتبت',
  octaveUp: 'أوكتاف أعلى',
  octaveDown: 'أوكتاف أدنى',
  nothingHeard: 'لم أسمع نغمات واضحة. جرّب أقرب إلى الميكروفون، أو أطل كل نغمة قليلاً.',
  disclaimer: 'هذا ما سمعته، لا حكم على عزفك. صحّح ما شئت أدناه.',
  tempo: 'السرعة (نبضة/دقيقة)',
  tempoGuessed: 'خمّنتُ الميزان من عزفك، ومعه خمّنتُ أطوال النغمات. إن كان غير ما في رأسك فغيّره، وستُعاد كتابة الأطوال.',
  fix: 'صحّح النغمات',
  fixHelp: 'اضغط نغمة لتختارها. ≈ يعني أنّ طولها قُرِّب بعيداً عمّا سمعت، و؟ يعني أنّني لم أكن واثقاً منها.',
  measured: 'طولها كما سمعته: {seconds} ثانية',
  rest: 'سكتة',
  quarterUp: 'ربع تون أعلى',
  quarterDown: 'ربع تون أدنى',
  longer: 'أطول',
  shorter: 'أقصر',
  toggleRest: 'اجعلها سكتة / نغمة',
  remove: 'احذف',
  merge: 'صِلها بالتالية',
  insertRest: 'أدرج سكتة',
  undo: 'تراجع',
  undoDepth: '({n} خطوة يمكن التراجع عنها)',
  shaky: 'النغمات المعلّمة بـ؟ لم أسمعها بوضوح — راجعها بأذنك قبل أن تحفظ.',
  save: 'احفظ اللحن',
  namePlaceholder: 'اسم اللحن',
  untitled: 'لحن بلا اسم',
  saved: 'ألحانك',
  micFailed: 'تعذّر فتح الميكروفون. تحقّق من الإعدادات ثم أعد المحاولة.',
  allDeleted: 'حذفت كل النغمات. سجّل من جديد لتبدأ لحناً آخر.',
  deaf: 'لا يصلني صوت من الميكروفون. تحقّق من الجهاز أو من كتم الصوت — لا تكمل التسجيل، فلن أسمع شيئاً.',
  beatsOne: 'نبضة واحدة',
  beatsTwo: 'نبضتان',
  beatsFew: 'نبضات',
  beatsMany: 'نبضة',
  noteOne: 'نغمة واحدة',
  noteTwo: 'نغمتان',
  noteFew: 'نغمات',
  noteMany: 'نغمة',
  melodyOne: 'لحناً واحداً',
  melodyTwo: 'لحنين',
  melodyFew: 'ألحان',
  melodyMany: 'لحناً',
  editing: 'تعدّل «{name}» — الحفظ يكتب فوقه.',
  saveEdit: 'احفظ التعديل',
  saveCopy: 'احفظ نسخة',
  newMelody: 'لحن جديد',
  savedGone: 'حُذف هذا اللحن من مكان آخر، فحفظتُ تعديلك لحناً جديداً.',
  jins: 'نغماتك كلّها تقع في {name} على {tonic}. هذه ملاحظة لا تصحيح — لن أحرّك نغمة نحو جنس.',
  smooth: {
    title: 'تنعيم الدندنة',
    on: 'التنعيم مُشغَّل',
    off: 'التنعيم مُطفَأ',
    why: 'الصوت لا يثبت كالوتر — يهتزّ حول النغمة، فينكسر عندي اللحن إلى شظايا قصيرة، وقد تضيع النغمة كلّها. التنعيم يقرأ التسجيل مرّة أخرى فيجمع كلّ اهتزازة حول مركزها المقيس. لا يقرّب إلى نصف تون، ولا يزعم أنّك غنّيت أثبت ممّا غنّيت.',
    did: 'ثبّتّ {runs} نغمة، وكان صوتك يتأرجح نحو {wobble} سنتاً حولها.',
    against: 'بلا تنعيم كنت سأكتب {plain} نغمة، ومعه {now}.',
    breaths: 'وعددت {n} شهقة داخل نغمة لا فاصلاً بين نغمتين.',
    octaves: 'وأصلحت أوكتافاً سقط من الكاشف لحظة.',
    discards: 'تنبيه: تبديل التنعيم يعيد قراءة التسجيل، فتضيع الأطوال التي صحّحتها بيدك.',
  },
  curve: {
    title: 'المنحنى والخيارات المتقدّمة',
    why: 'الخط الباهت هو ما سمعه الميكروفون تماماً، ولا يمسّه شيء. الخط الذهبي ما صنعه التنعيم منه، والمستطيلات ما كُتب على المدرج. تستطيع تحريك النغمة المكتوبة وتغيير مقابض التنعيم — أمّا الخط الباهت فلا يُحرَّك، لأنّه قياس لا رأي.',
    raw: 'ما سمعته',
    smoothed: 'بعد التنعيم',
    written: 'ما كُتب',
    hint: 'مرّر المؤشّر على المنحنى لتقرأ ما غنّيت',
    nothing: 'لا منحنى — لم أسمع نغمات واضحة',
    at: '{name} {cents} سنتاً · {hz} هرتز',
    reset: 'أعد المقابض إلى أصلها',
    cut: 'اضغط على المنحنى لتقصّ النغمة عند تلك اللحظة',
    knob: {
      change: 'تمسّك بالنغمة',
      minSteadySeconds: 'أقصر نغمة (ثانية)',
      breathSeconds: 'أطول شهقة داخل نغمة (ثانية)',
      breathQuiet: 'كم تخفت الشهقة',
      driftMax: 'كم تسمح للنغمة أن تنزلق',
    },
    noTake: 'لا أحتفظ بالتسجيل مع اللحن المحفوظ، فلا منحنى لهذا اللحن. سجّل من جديد لترى المنحنى.',
  },
  practice: {
    open: 'تمرّن عليه',
    edit: 'عدّل',
    subtitle: 'لحنك، على العود',
    gone: 'لم أجد هذا اللحن. لعلّه حُذف.',
    moved: 'لحنك خارج مدى العود كما دندنته، فنقلته {n} أوكتاف {dir} لتستطيع عزفه. النغمات أدناه في مكانها الجديد.',
    up: 'أعلى',
    down: 'أدنى',
    asWritten: 'أرِني إيّاه كما كتبته',
    moveIt: 'انقله إلى مدى العود',
    outOfReach: 'هذا اللحن كما كتبته لا يقع على زند العود.',
    tooWide: 'هذا اللحن أوسع من زند العود — لا أوكتاف يضعه كلّه تحت يدك. هذه النغمات خارج المدى:',
    tooShort: 'أحتاج نغمتين على الأقل لأصنع منه تمريناً.',
    best: 'أفضل نتيجة لك على هذا اللحن: {score}',
  },
  // The curve of a graded take under its results on the play-exercise screen.
  takeCurve: {
    show: 'أرِني منحنى عزفي',
    hide: 'أخفِ منحنى عزفي',
    why: 'الخط ما سمعه الميكروفون منك، وكلّ مستطيل نغمة من التمرين في وقتها ومكانها، ملوّن بحكمها. حيث يمرّ الخط فوق المستطيل كنت أعلى، وتحته أدنى، وقبله أو بعده كنت متقدّماً أو متأخّراً.',
    target: 'المطلوب',
    hint: 'مرّر المؤشّر على المنحنى لتقرأ ما عزفت',
  },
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
// The camera mirror.
const vision = {
  title: 'المرآة',
  enable: 'شغّل الكاميرا',
  disable: 'أوقف الكاميرا',
  starting: 'جارٍ فتح الكاميرا…',
  settingsLabel: 'مرآة الكاميرا',
  settingsHelp: 'تعرض يديك أثناء العزف. الصورة تُعالَج على جهازك ولا تغادره أبداً.',
  whereToFind: 'تجد المرآة بجانب تمارين العزف وفي العزف الحر، وتشغّل الكاميرا منها بزرّها',
  privacy: 'الصورة لا تغادر جهازك ولا تُحفَظ',
  smaller: 'صغّر المرآة',
  bigger: 'كبّر المرآة',
  dock: 'صغّر المرآة إلى الزاوية',
  undock: 'أعد المرآة إلى مكانها',
  unavailable: {
    unsupported: 'هذا المتصفّح لا يدعم الكاميرا — جرّب تطبيق سطح المكتب',
    modelMissing: 'ملفات المرآة غير مثبّتة — يضعها بناء التطبيق (./ludara run) داخله، فأعد البناء ثم افتح التطبيق من جديد',
    denied: 'لم تُسمح الكاميرا — اسمح بها من إعدادات النظام ثم أعد المحاولة',
    noDevice: 'لم أجد كاميرا متّصلة',
    failed: 'تعذّر تشغيل الكاميرا',
  },
  framing: {
    checking: 'أضبط الإطار…',
    ok: 'الإطار جيّد',
    tooDark: 'الغرفة معتمة — أضئ ضوءاً من أمامك',
    tooFar: 'أنت بعيد — قرّب الكاميرا أو اقترب منها',
    tooClose: 'أنت قريب جداً — أبعد الكاميرا قليلاً',
    tooSlow: 'الكاميرا بطيئة — أغلق البرامج الأخرى',
    noHand: 'لا أرى يديك — اجعل العود والكاميرا متقابلين',
  },
  hands: {
    none: 'لا أرى يداً',
    unsure: 'لم أميّز اليدين بعد — حرّك ريشتك قليلاً',
    seen: 'أرى يديك',
  },
  setup: {
    title: 'اضبط وضعك قبل أن تبدأ',
    light: 'الإضاءة كافية',
    lightFix: 'أضئ ضوءاً من أمامك، لا من خلفك',
    distance: 'المسافة مناسبة',
    distanceFix: 'اجلس بحيث يظهر العود كاملاً وتظهر يداك واضحتين',
    bothHands: 'أرى يديك الاثنتين',
    bothHandsFix: 'أدر الكاميرا حتى تظهر يد الزند ويد الريشة معاً',
    roles: 'ميّزت يد الزند من يد الريشة',
    rolesFix: 'حرّك ريشتك قليلاً — أميّز اليدين من حركتهما لا من شكلهما',
    limits: 'هذه الصورة، لا جلستك. لا أستطيع الحكم على رسغك ولا على إبهامك خلف الزند ولا على أيّ دستان يقف إصبعك — تلك لأستاذك ولأذنك.',
  },
};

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
