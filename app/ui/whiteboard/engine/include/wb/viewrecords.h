#pragma once
// The records the board views keep for what they have drawn.
//
// BezierPathData: one per path of the canvas (a drawn stroke, or an erase or
// clear-screen record). The canvas owns its records through shared pointers:
// one record moves between the canvas's lists (content, undone, erase
// groups) as the same object, so a view change reaches it wherever it is.
// The geometry is always in view coordinates, pointsArray in board
// coordinates.
//
// BaseBoardViewData / PictureViewData: a picture placed on a page (the
// picture view's records).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wb/boardgeometry.h"
#include "wb/boardimages.h"
#include "wb/boardpath.h"

namespace wb {

// The kinds of canvas records (BezierPathData::pathType).
enum BezierPathType : int32_t {
  kPathStroke = 0,           // stroked with its colour
  kPathEraseArea = 1,        // removes the strokes its rectangle touches; not painted
  kPathRectangleErase = 2,   // filled in the Clear blend
  kPathBlackboardErase = 3,  // region erase; not painted
  kPathClearScreen = 4,      // not painted
};

struct BezierPathData;
using BezierPathPtr = std::shared_ptr<BezierPathData>;
using BezierPathList = std::vector<BezierPathPtr>;
// A group of records removed by one erase, region erase or clear screen, in
// the order they were removed.
using EraseGroup = std::vector<BezierPathPtr>;
using EraseGroupPtr = std::shared_ptr<EraseGroup>;

struct BezierPathData {
  BoardPath bezierPath;    // view coordinates, with its own width, join and cap
  uint32_t lineColor = 0;  // 0xAARRGGBB
  uint32_t lineWidth = 0;  // the operation's width (pencil strokes and created graphs)
  int32_t pathType = kPathStroke;
  int32_t operateType = 0;
  std::vector<BoardPoint> pointsArray;  // board coordinates
  uint64_t sequence = 0;
  // The place among records that share one sequence number: a region
  // erase's created graphs 0, 1, ... in their order, the erase record last.
  uint32_t sequenceRank = 0;
  std::string entityId;                   // empty: none (never matches)
  BezierPathList eraseCreateGraphsArray;  // on a region-erase record: the graphs it created
  bool isEraseCreateGraph = false;
  // On an erase, region-erase or clear-screen record: the records it removed
  // (maybe none). Undo puts back exactly these, redo removes them again.
  EraseGroupPtr eraseGroup;
};

struct BaseBoardViewData {
  std::string entityId;
  Affine pictureTransform{0, 0, 0, 0, 0, 0};  // all zeros until set
};

struct PictureViewData : BaseBoardViewData {
  std::string imageName;  // the picture file's path
  BoardImagePtr image;    // the decoded picture, or null while none is shown
  BoardPoint beginPoint;
  BoardSize beginImageSize;
  bool isChosen = false;
};
using PictureViewDataPtr = std::shared_ptr<PictureViewData>;

}  // namespace wb
