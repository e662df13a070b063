#pragma once
// A JSON text parsed for a test; a text that does not parse fails the test.

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>

namespace resttest {

inline Json::Value RestTestJson(const std::string& text) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << text;
  return root;
}

}  // namespace resttest
