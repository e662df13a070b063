/*
 * Supplies picture tests with images held in memory, with operation records ready to draw, and
 * with comparisons that explain a mismatch. A test registers a path with a width and height,
 * builds a record naming that path and gives it to the view, which asks the image source for the
 * path and gets a shared image or null. Registration has to come before the question, since a path
 * not yet added is answered like a missing file. Rectangles and transforms count as equal within
 * 1e-9.
 */
#pragma once
// Test support for the picture view and the container: a stand-in picture
// decoder (BoardImages) that knows the pictures it was given by path and
// counts what it was asked, and builders of the picture records the model
// hands to the views.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orb/whiteboard/whiteboardrecords.h"
#include "wb/boardimages.h"

namespace wbtest_pictures {

// Carries a size and no pixels, enough for tests that read an image's width back.
class StandInImage : public wb::BoardImage {
 public:
  StandInImage(int w, int h) : w_(w), h_(h) {}
  int width() const override { return w_; }
  int height() const override { return h_; }

 private:
  int w_, h_;
};

// The table and the logs are public so that tests can read them directly; nothing here clears the
// logs.
class StandInImages : public wb::BoardImages {
 public:
  // The picture a path decodes to from now on.
  void add(const std::string& path, int w, int h) { known[path] = std::make_shared<StandInImage>(w, h); }
  // The path is logged before the lookup, so misses are listed too. find is used because
  // operator[] would insert a null entry for an unknown path.
  wb::BoardImagePtr image(const std::string& path) override {
    asked.push_back(path);
    const auto it = known.find(path);
    return it == known.end() ? nullptr : it->second;
  }
  // Logs the call and leaves the entry in known, so the next image() for this path still answers
  // the picture.
  void forget(const std::string& path) override { forgotten.push_back(path); }

  std::map<std::string, wb::BoardImagePtr> known;
  std::vector<std::string> asked;
  std::vector<std::string> forgotten;
};

// A picture insertion (code 12) as the model reports it.
inline std::shared_ptr<orb::ImageOperateData> PictureInsert(const std::string& id, double x, double y, uint32_t w,
                                                            uint32_t h, bool self = false, bool isInsert = false,
                                                            orb::Affine insert = orb::Affine::Identity()) {
  auto op = std::make_shared<orb::ImageOperateData>();
  op->tabId = "tab-1";
  op->operateType = orb::kWbPicture;
  op->entityId = id;
  op->beginPoint = {x, y};
  op->width = w;
  op->height = h;
  // The path follows from the id, so a test that wants A to have an image must add
  // "/data/pictures/A.png" first.
  op->imageName = "/data/pictures/" + id + ".png";
  op->isSelfOperated = self;
  op->isInsert = isInsert;
  op->insertPictureTransform = insert;
  return op;
}

// Picture transforms (code 19) or deletions (code 20).
inline std::shared_ptr<orb::ImageMatrixOperateData> PictureMatrices(
    int32_t code, const std::vector<std::pair<std::string, orb::Affine>>& items) {
  auto op = std::make_shared<orb::ImageMatrixOperateData>();
  op->tabId = "tab-1";
  op->operateType = code;
  // Items keep their order and an id may occur twice, which lets a test put a bad transform for A
  // ahead of a good one.
  for (const auto& [id, t] : items) op->matrixArray.push_back(orb::ImageBaseMatrixOperateData{id, t});
  return op;
}

inline std::shared_ptr<orb::MatrixOperateData> BoardMatrix(orb::Affine t) {
  auto op = std::make_shared<orb::MatrixOperateData>();
  op->tabId = "tab-1";
  op->operateType = orb::kWbMatrixScreen;
  op->transform = t;
  return op;
}

inline std::shared_ptr<orb::ImageOperateData> PictureArrived(const std::string& id, const std::string& path) {
  // Sets no place or size: the arrival names just the picture and its file.
  auto op = std::make_shared<orb::ImageOperateData>();
  op->tabId = "tab-1";
  op->operateType = orb::kWbPictureDownloaded;
  op->entityId = id;
  op->imageName = path;
  return op;
}

}  // namespace wbtest_pictures

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "wb/boardgeometry.h"

namespace wbtest_pictures {

inline std::string Describe(const wb::Rect& r) {
  // Tested first, so a null rectangle prints differently from an empty one at the origin.
  if (r.isNull()) return "(null)";
  std::ostringstream s;
  s << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
  return s.str();
}

inline std::string Describe(const orb::Affine& t) {
  std::ostringstream s;
  s << "[" << t.a << ", " << t.b << ", " << t.c << ", " << t.d << ", " << t.tx << ", " << t.ty << "]";
  return s.str();
}

// Equal within 1e-9 (or both null).
inline ::testing::AssertionResult SameRect(const wb::Rect& actual, const wb::Rect& expected) {
  // A NaN difference compares false, so a NaN, or an infinity against an infinity, counts as a
  // mismatch.
  const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9; };
  // A null rectangle against (0, 0, 0, 0) falls through to the failure.
  if (actual.isNull() && expected.isNull()) return ::testing::AssertionSuccess();
  if (!actual.isNull() && !expected.isNull() && near(actual.x, expected.x) && near(actual.y, expected.y) &&
      near(actual.width, expected.width) && near(actual.height, expected.height))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Describe(actual) << " is not " << Describe(expected);
}

inline ::testing::AssertionResult SameAffine(const orb::Affine& actual, const orb::Affine& expected) {
  const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9; };
  if (near(actual.a, expected.a) && near(actual.b, expected.b) && near(actual.c, expected.c) &&
      near(actual.d, expected.d) && near(actual.tx, expected.tx) && near(actual.ty, expected.ty))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Describe(actual) << " is not " << Describe(expected);
}

}  // namespace wbtest_pictures
