// A run's plan, verdict and story as JSON, for scripts and for the browser page:
// codes with their fields, and each line of the story in both languages, so that
// no reader parses a sentence. d88info's JSON and the page's run share it.
//
// Images are named by their place in "plan.images" (from 0), which is the order
// the set is cut in.
#ifndef SET_PLANJSON_H
#define SET_PLANJSON_H

#include <cstdint>
#include <functional>

#include "jsonwriter.h"
#include "plan.h"

// The format of the JSON documents that hold a plan (d88info's, the page's):
// 2 since the plan joined them.
constexpr int64_t kPlanJsonVersion = 2;

// Writes the keys "plan", "verdict" and "story" into the object `json` has open.
// `between`, where given, is called after each image and each line of the story:
// a writer over thousands of images sends on what it has, and holds no more.
void WritePlanJson(JsonWriter& json, const RunPlan& plan, const Verdict& verdict,
                   const std::function<void()>& between = {});

#endif
