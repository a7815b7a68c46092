// The model calls of a whole session on one file, checked against the properties every file
// must keep, damaged or not. The fuzzer and the damaged-file tests run the same flow.
#pragma once

#include <string>
#include <vector>

namespace zelmora::test {

struct FlowReport {
  bool opened = false;              // the part table and the object counts both loaded
  int partsSelected = 0;            // part selections (values, then listing) that completed
  int objectsRead = 0;              // object value blocks read
  int failedSelections = 0;         // part selections that raised CacheError
  int savesDone = 0;                // value blocks saved into the copy
  int searchMatches = 0;            // objects the coordinate search found and selected
  std::vector<std::string> broken;  // properties that did not hold; empty when all did
};

// On the file at path: the open (loadPartTable, countObjects); every part's selection
// (readPartValues, listObjects, one opening); every listed object's readObjectValues. Then
// saves the first part's and first object's blocks, each as the texts an unedited box holds,
// into copyPath, a fresh copy of path, and checks that the record check passes on the unchanged
// copy and that only zero bytes past the old end can have been added. Last, coordinate searches
// around the first object's position and around the origin, clicked until a pass ends, each
// match selected through the model. A CacheError is a result, never a broken property, except
// in a save into the unchanged copy or in a search; anything else thrown escapes.
[[nodiscard]] FlowReport runModelFlow(const std::string& path, const std::string& copyPath);

}  // namespace zelmora::test
