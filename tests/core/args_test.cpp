/*
 * Checks how `Args` turns a command's JSON arguments into typed values and what its `ArgError`
 * says on a refusal. The scalar readers share one table, run through `readWith`; accepted values
 * are compared as written-out JSON, refusals by a fragment of their text. The readers for notes
 * and quality records have their own tests because they take two shapes, an object with named
 * fields or an array read by position. No state passes from one test to the next.
 */
#include "core/bridge/args.h"

#include <gtest/gtest.h>

#include <functional>

namespace ludara {
namespace {

// One row of the scalar table. `read` is a `std::function` so that lambdas of different types fit
// one field, and it returns `Json` so that numbers, texts and null can be compared in the same
// way.
struct ReadCase {
  const char* name;
  const char* json;
  std::function<Json(const Args&)> read;
  // Either the value read, or the part of the rejection text that must appear.
  const char* expect;
  bool refused;
};

// An `ArgError` thrown by the reader passes straight through to the caller. The command name given
// here is the one that the refusal texts are checked for.
Json readWith(const ReadCase& c) {
  Json object = Json::parse(c.json);
  Args args("test_cmd", object);
  return c.read(args);
}

TEST(Args, ReadsAndRefusesByType) {
  auto i32 = [](const Args& a) { return Json(a.int32("v")); };
  auto u32 = [](const Args& a) { return Json(a.uint32("v")); };
  auto f32 = [](const Args& a) { return Json(a.float32("v")); };
  auto f64 = [](const Args& a) { return Json(a.float64("v")); };
  auto txt = [](const Args& a) { return Json(a.text("v")); };
  // An absent key and an explicit null both come out as null here, so the two rows for them expect
  // the same text.
  auto opt = [](const Args& a) {
    auto v = a.optionalText("v");
    return v ? Json(*v) : Json(nullptr);
  };
  auto any = [](const Args& a) { return a.json("v"); };
  // The integer rows sit on the edges of the types: 2147483648 is one above the highest int32 and
  // is refused, while 4294967295 is the highest uint32 and is read. A float without a fraction
  // counts as an integer, so 5.0 reads as 5. Accepted values are spelled as JSON, hence the quotes
  // kept around "oud" and the 440.0 that shows a float was read.
  const ReadCase cases[] = {
      {"int32 plain", R"({"v": -7})", i32, "-7", false},
      {"int32 whole float", R"({"v": 5.0})", i32, "5", false},
      {"int32 fraction", R"({"v": 5.5})", i32, "fractional part", true},
      {"int32 too big", R"({"v": 2147483648})", i32, "outside", true},
      {"int32 lowest", R"({"v": -2147483648})", i32, "-2147483648", false},
      {"int32 string", R"({"v": "5"})", i32, "a string", true},
      {"int32 missing", R"({})", i32, "missing", true},
      {"uint32 negative", R"({"v": -1})", u32, "outside", true},
      {"uint32 highest", R"({"v": 4294967295})", u32, "4294967295", false},
      {"uint32 fraction", R"({"v": 0.25})", u32, "fractional part", true},
      {"float32 integer", R"({"v": 440})", f32, "440.0", false},
      {"float32 null", R"({"v": null})", f32, "null", true},
      {"float64 boolean", R"({"v": true})", f64, "a boolean", true},
      {"text", R"({"v": "oud"})", txt, "\"oud\"", false},
      {"text null", R"({"v": null})", txt, "null", true},
      {"optional text absent", R"({})", opt, "null", false},
      {"optional text null", R"({"v": null})", opt, "null", false},
      {"optional text number", R"({"v": 3})", opt, "the number 3", true},
      {"json passthrough", R"({"v": {"b": [1, null]}, "extra": 1})", any, R"({"b":[1,null]})", false},
      {"json null is a value", R"({"v": null})", any, "null", false},
      {"json missing", R"({"w": 1})", any, "missing", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.refused) {
      try {
        readWith(c);
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test as well.
        ADD_FAILURE() << "accepted";
      } catch (const ArgError& e) {
        std::string text = e.what();
        EXPECT_NE(text.find(c.expect), std::string::npos) << text;
        // Besides the cause, the text has to name both the key and the command.
        EXPECT_NE(text.find("`v`"), std::string::npos) << text;
        EXPECT_NE(text.find("`test_cmd`"), std::string::npos) << text;
      }
    } else {
      EXPECT_EQ(readWith(c).dump(), c.expect);
    }
  }
}

TEST(Args, MelodyNotesAsObjectsOrTriples) {
  struct Case {
    const char* name;
    const char* json;
    const char* refusal;  // nullptr when accepted
  };
  // A triple is read in the order qIndex, atMillis, millis, so [138, -1, 5] as the second note is
  // refused at `notes[1].atMillis`. A triple of the wrong length is reported by element, not by
  // field. In the last row the fourth element is itself invalid, yet the count is what must be
  // reported, so the limit has to be applied before that element is read.
  const Case cases[] = {
      {"objects", R"({"notes": [{"qIndex": 138, "atMillis": 0, "millis": 500}]})", nullptr},
      {"triples", R"({"notes": [[138, 0, 500], [140, 500, 250]]})", nullptr},
      {"empty list", R"({"notes": []})", nullptr},
      {"lacks atMillis", R"({"notes": [{"qIndex": 138, "millis": 500}]})", "`notes[0].atMillis`"},
      {"short triple", R"({"notes": [[138, 0]]})", "`notes[0]`"},
      {"negative start", R"({"notes": [[138, 0, 5], [138, -1, 5]]})", "`notes[1].atMillis`"},
      {"fractional pitch", R"({"notes": [[138.5, 0, 5]]})", "`notes[0].qIndex`"},
      {"not a list", R"({"notes": {"qIndex": 1}})", "`notes`"},
      {"element is text", R"({"notes": ["C4"]})", "`notes[0]`"},
      {"as many as allowed", R"({"notes": [[138, 0, 500], [1, 2, 3], [1, 2, 3]]})", nullptr},
      {"one more than allowed", R"({"notes": [[138, 0, 500], [1, 2, 3], [1, 2, 3], "C4"]})",
       "`notes` for command `play_melody`: expected at most 3 notes, got 4"},
  };
  constexpr std::size_t kMaxNotes = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json object = Json::parse(c.json);
    Args args("play_melody", object);
    if (!c.refusal) {
      auto notes = args.melodyNotes("notes", kMaxNotes);
      EXPECT_EQ(notes.size(), object["notes"].size());
      // Every accepted row that has notes starts with pitch 138 and length 500; a new accepted row
      // must do so too or these checks fail.
      if (!notes.empty()) {
        EXPECT_EQ(notes[0].qIndex, 138);
        EXPECT_EQ(notes[0].millis, 500u);
      }
      continue;
    }
    try {
      args.melodyNotes("notes", kMaxNotes);
      ADD_FAILURE() << "accepted";
    } catch (const ArgError& e) {
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
  }
}

TEST(Args, QualityRecordsAsObjectOrList) {
  Json asObject = Json::parse(
      R"({"q": {"luminance": 0.5, "handScale": 1, "detectionRate": 0.9, "fps": 30}})");
  Json asList = Json::parse(R"({"q": [0.5, 1, 0.9, 30]})");
  // Both shapes hold the same numbers, so one set of checks covers them. The list order is
  // luminance, handScale, detectionRate, fps.
  for (const Json* j : {&asObject, &asList}) {
    Quality q = Args("assist_setup", *j).quality("q");
    EXPECT_DOUBLE_EQ(q.luminance, 0.5);
    EXPECT_DOUBLE_EQ(q.fps, 30);
  }
  Json mic = Json::parse(R"({"q": [12, 0.01, 0.8, 0.2]})");
  // `silentShare` is the fourth position of the list, here 0.2.
  EXPECT_DOUBLE_EQ(Args("assist_mic", mic).micQuality("q").silentShare, 0.2);
  // A missing field, here `silentShare`, is refused rather than given a default.
  Json lacking = Json::parse(R"({"q": {"snrDb": 1, "dropoutRate": 0, "medianConf": 1}})");
  EXPECT_THROW(Args("assist_mic", lacking).micQuality("q"), ArgError);
  // Null in a number's place is refused too, not read as zero.
  Json withNull = Json::parse(R"({"q": [1, null, 1, 1]})");
  EXPECT_THROW(Args("assist_mic", withNull).micQuality("q"), ArgError);
}

}  // namespace
}  // namespace ludara
