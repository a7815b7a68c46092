// Names parameterised test cases after their `what` field, so a failure says which case broke.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace zelmora::test {

struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::string name = info.param.what;
    std::erase_if(name, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; });
    return name;
  }
};

}  // namespace zelmora::test
