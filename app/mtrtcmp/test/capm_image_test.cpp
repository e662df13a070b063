// The image capturer: the fit and letterbox rules, the frame-rate levels,
// desktop and still pictures into a video source, the start and stop rules,
// snapshots and the YUV dump.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "capm_support.h"
#include "imagefile.h"
#include "mtrtcmp_fixture.h"
#include "rtcimagecapturer.h"

namespace capmtest {
namespace {

using mtrtcmp::RtcImageCapturer;
using mtrtcmp::RtcImageFitPlan;

struct CapmFitRow {
  const char* name;
  int w, h;
  double cw, ch;
  bool adapt, screencast;
  int bufW, bufH, drawX, drawY, drawW, drawH;
  int adaptedW, adaptedH, cropW, cropH;
  bool plain;
};

// Desktop pictures into the stream size: fitted (kept aspect, never
// enlarged), fitted for a screen cast (full-size buffer, the wrapper
// scales), or letterboxed into the stream's aspect ratio.
const CapmFitRow kCapmFitRows[] = {
    // 0.6 <= 0.667: the height decides
    {"retina into 1080p", 2880, 1800, 1920, 1080, true, false, 1728, 1080, 0, 0, 1728, 1080, 1728, 1080, 1728, 1080, false},
    {"retina into 1080p, screen cast", 2880, 1800, 1920, 1080, true, true, 2880, 1800, 0, 0, 2880, 1800, 1728, 1080, 2880, 1800, false},
    // 1 > 0.5: the width decides
    {"very wide", 3840, 1080, 1920, 1080, true, false, 1920, 540, 0, 0, 1920, 540, 1920, 540, 1920, 540, false},
    {"portrait", 1080, 1920, 1920, 1080, true, false, 607, 1080, 0, 0, 607, 1080, 607, 1080, 607, 1080, false},
    {"smaller: never enlarged", 1000, 500, 1920, 1080, true, false, 1000, 500, 0, 0, 1000, 500, 1000, 500, 1000, 500, false},
    {"no stream size: unchanged", 2880, 1800, 0, 1080, true, true, 2880, 1800, 0, 0, 2880, 1800, 2880, 1800, 2880, 1800, false},
    {"same size", 1920, 1080, 1920, 1080, true, true, 1920, 1080, 0, 0, 1920, 1080, 1920, 1080, 1920, 1080, false},
    // 0.5625 < 0.8: bands left and right, the plain wrapper (no stream size)
    {"5:4 letterboxed, no size", 1280, 1024, 0, 0, false, false, 1820, 1024, 270, 0, 1280, 1024, 1820, 1024, 1820, 1024, true},
    {"5:4 letterboxed into 720p", 1280, 1024, 1280, 720, false, false, 1820, 1024, 270, 0, 1280, 1024, 1280, 720, 1820, 1024, false},
    // 0.5625 > 0.25: bands above and below
    {"wide letterboxed", 2000, 500, 1920, 1080, false, false, 2000, 1125, 0, 312, 2000, 500, 1920, 1080, 2000, 1125, false},
    {"16:9 letterboxed: no bands", 1920, 1080, 1280, 720, false, false, 1920, 1080, 0, 0, 1920, 1080, 1280, 720, 1920, 1080, false},
    {"square letterboxed, wider stream", 1000, 1000, 1920, 1080, false, false, 1777, 1000, 388, 0, 1000, 1000, 1777, 1000, 1777, 1000, false},
};

TEST(CapmFitTest, DesktopPicturesFitAndLetterboxByTheTable) {
  for (const CapmFitRow& row : kCapmFitRows) {
    SCOPED_TRACE(row.name);
    const RtcImageFitPlan plan =
        RtcImageCapturer::planDesktopPicture(row.w, row.h, row.cw, row.ch, row.adapt, row.screencast);
    ASSERT_TRUE(plan.valid);
    EXPECT_EQ(plan.bufferWidth, row.bufW);
    EXPECT_EQ(plan.bufferHeight, row.bufH);
    EXPECT_EQ(plan.drawX, row.drawX);
    EXPECT_EQ(plan.drawY, row.drawY);
    EXPECT_EQ(plan.drawWidth, row.drawW);
    EXPECT_EQ(plan.drawHeight, row.drawH);
    EXPECT_EQ(plan.adaptedWidth, row.adaptedW);
    EXPECT_EQ(plan.adaptedHeight, row.adaptedH);
    EXPECT_EQ(plan.cropWidth, row.cropW);
    EXPECT_EQ(plan.cropHeight, row.cropH);
    EXPECT_EQ(plan.plainWrapper, row.plain);
  }
  EXPECT_FALSE(RtcImageCapturer::planDesktopPicture(0, 1080, 1920, 1080, true, true).valid);
  EXPECT_FALSE(RtcImageCapturer::planDesktopPicture(1920, 0, 1920, 1080, false, false).valid);
}

TEST(CapmFitTest, FrameRateLevelsSetTheRateAndTheInterval) {
  struct Row {
    int32_t level;
    int32_t rate;  // -1: unchanged
    int64_t intervalMs;
  };
  const Row rows[] = {{0, 30, 34}, {1, 20, 50}, {2, 15, 67}, {3, 5, 200}, {7, -1, 34}, {-1, -1, 34}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.level);
    EXPECT_EQ(RtcImageCapturer::frameRateOfLevel(row.level), row.rate);
    EXPECT_NEAR(static_cast<double>(RtcImageCapturer::intervalNsOfLevel(row.level)), row.intervalMs * 1e6, 1e3);
  }
  // Through a start: level 2 with size fitting sets 15, level 7 leaves it.
  auto capturer = std::make_shared<RtcImageCapturer>();
  capturer->isAdaptSendFrameSize = true;
  capturer->isSyncSendData = true;
  capturer->startCapture(2);
  EXPECT_EQ(capturer->sendFrameRate.load(), 15);
  capturer->stopCapture();
  EXPECT_EQ(capturer->sendFrameRate.load(), 0);
  capturer->sendFrameRate = 12;
  capturer->isAdaptSendFrameSize = true;
  capturer->isSyncSendData = true;
  capturer->startCapture(7);
  EXPECT_EQ(capturer->sendFrameRate.load(), 12);
  capturer->stopCapture();
}

class CapmImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = std::make_shared<CapmSource>();
    capturer_ = std::make_shared<RtcImageCapturer>(source_);
    ASSERT_FALSE(dir_.path().empty());
    RtcImageCapturer::setPathOfImageCapturerSaved(dir_.path());
  }
  void TearDown() override {
    capturer_->stopCapture();
    RtcImageCapturer::setPathOfImageCapturerSaved("");
  }
  // The screen-share set-up of the engine: synchronous, fitted, screen cast.
  void StartScreenShare(double width, double height) {
    capturer_->setImageCapturerSize(width, height);
    capturer_->isSyncSendData = true;
    capturer_->isAdaptSendFrameSize = true;
    capturer_->isScreenCast = true;
    capturer_->startCapture(2);
  }

  mtrtcmptest::BridgeLog log_;
  zurtest::TempDir dir_{"capm"};
  std::shared_ptr<CapmSource> source_;
  std::shared_ptr<RtcImageCapturer> capturer_;
};

class CapmDelegate : public mtrtcmp::RtcImageCapturerDelegate {
 public:
  void* requestImageWithType(RtcImageCapturer&, int32_t) override { return nullptr; }
  void startedWithFrameRate(RtcImageCapturer&, int32_t level) override { levels.push_back(level); }
  std::vector<int32_t> levels;
};

TEST_F(CapmImageTest, InputsBeforeTheStartAreRefused) {
  capturer_->captureImageRef(CapmSolid(64, 64, 0xff0000), true);
  capturer_->captureImage(CapmSolid(64, 64, 0xff0000));
  capturer_->capturePixelBufferRef(CapmSolid(64, 64, 0xff0000));
  capturer_->sendData();
  EXPECT_EQ(log_.CountLines("RtcImageCapturer captureImage not started"), 2u);
  EXPECT_TRUE(log_.HasLine("RtcImageCapturer capturePixelBufferRef not started"));
  EXPECT_TRUE(log_.HasLine("RtcImageCapturer sendData not started"));
  EXPECT_EQ(source_->Count(), 0u);
  capturer_->stopCapture();
  EXPECT_TRUE(log_.HasLine("RtcImageCaputer stopCapture not start "));
}

TEST_F(CapmImageTest, RetinaPictureGoesOutFittedAndTheFirstFrameAdaptsTheSource) {
  CapmDelegate delegate;
  capturer_->setImageCapturerDelegate(&delegate);
  StartScreenShare(1920, 1080);
  EXPECT_EQ(delegate.levels, std::vector<int32_t>{2});
  const uint32_t colours[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};
  capturer_->captureImageRef(CapmQuarters(2880, 1800, colours), true);
  capturer_->captureImageRef(CapmQuarters(2880, 1800, colours), true);
  const std::vector<CapmPushed> frames = source_->Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].width, 1728);
  EXPECT_EQ(frames[0].height, 1080);
  // the picture is in it: the quarters' lumas at their centres
  EXPECT_NEAR(frames[0].Y(432, 270), CapmLuma(0xff0000), 2);
  EXPECT_NEAR(frames[0].Y(1296, 270), CapmLuma(0x00ff00), 2);
  EXPECT_NEAR(frames[0].Y(432, 810), CapmLuma(0x0000ff), 2);
  EXPECT_NEAR(frames[0].Y(1296, 810), CapmLuma(0xffffff), 2);
  EXPECT_LT(frames[0].timestampUs, frames[1].timestampUs + 1);
  // One change of size (from 0 x 0), with the rate nobody set (0).
  const std::vector<CapmAdapt> adapts = source_->Adapts();
  ASSERT_EQ(adapts.size(), 1u);
  EXPECT_EQ(adapts[0].width, 1728);
  EXPECT_EQ(adapts[0].height, 1080);
  EXPECT_EQ(adapts[0].fps, 0);
  EXPECT_TRUE(log_.HasLine("RtcImageCapturer sendData changed from width:0,height:0 to width:1728,height:1080"));
  EXPECT_EQ(capturer_->lastSendFrameWidth(), 1728);
  // A restart begins at 0 x 0 again: the first frame adapts once more.
  capturer_->stopCapture();
  EXPECT_EQ(capturer_->lastSendFrameWidth(), 0);
  EXPECT_FALSE(capturer_->delegate());  // a restart needs its source again
  capturer_->setDelegate(source_);
  StartScreenShare(1920, 1080);
  capturer_->captureImageRef(CapmQuarters(2880, 1800, colours), true);
  EXPECT_EQ(source_->Adapts().size(), 2u);
}

TEST_F(CapmImageTest, LetterboxedPictureIsCentredBetweenBlackBands) {
  capturer_->isSyncSendData = true;
  capturer_->startCapture(0);
  capturer_->captureImageRef(CapmSolid(1280, 1024, 0xffffff), false);
  const std::vector<CapmPushed> frames = source_->Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].width, 1820);  // the plain wrapper: the whole buffer
  EXPECT_EQ(frames[0].height, 1024);
  EXPECT_NEAR(frames[0].Y(100, 512), 16, 2);                  // left band
  EXPECT_NEAR(frames[0].Y(1720, 512), 16, 2);                 // right band
  EXPECT_NEAR(frames[0].Y(910, 512), CapmLuma(0xffffff), 2);  // the picture
  EXPECT_NEAR(frames[0].Y(271, 10), CapmLuma(0xffffff), 2);
  EXPECT_NEAR(frames[0].Y(268, 10), 16, 2);
  EXPECT_TRUE(source_->Adapts().empty());  // no size fitting: no format change
}

// Into a smaller stream the picture alone is scaled into its place; the
// bands around it are black in every plane, and each picture's frame is its
// own (the frames' buffers are reused from one picture to the next).
TEST_F(CapmImageTest, LetterboxedPictureIsScaledIntoItsPlaceBetweenBlackBands) {
  capturer_->isSyncSendData = true;
  capturer_->setImageCapturerSize(1280, 720);
  capturer_->startCapture(0);
  const uint32_t colours[] = {0xffffff, 0x00ff00, 0xff0000};
  for (const uint32_t colour : colours) capturer_->captureImageRef(CapmSolid(1280, 1024, colour), false);
  // And one with bands above and below.
  capturer_->setImageCapturerSize(1280, 1024);
  capturer_->captureImageRef(CapmSolid(1920, 1080, 0xffffff), false);
  const std::vector<CapmPushed> frames = source_->Frames();
  ASSERT_EQ(frames.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const CapmPushed& f = frames[i];
    ASSERT_EQ(f.width, 1280);  // the 1820 x 1024 canvas at the stream's size
    ASSERT_EQ(f.height, 720);
    // 270 * 1280 / 1820 = 189.9: the picture from column 190 to 1090.
    for (const int row : {0, 360, 719}) {
      EXPECT_EQ(f.Y(0, row), 16);
      EXPECT_EQ(f.Y(189, row), 16);
      EXPECT_NEAR(f.Y(190, row), CapmLuma(colours[i]), 2);
      EXPECT_NEAR(f.Y(640, row), CapmLuma(colours[i]), 2);
      EXPECT_NEAR(f.Y(1089, row), CapmLuma(colours[i]), 2);
      EXPECT_EQ(f.Y(1090, row), 16);
      EXPECT_EQ(f.Y(1279, row), 16);
    }
    const size_t chromaRow = 640;  // (1280 + 1) / 2
    EXPECT_EQ(f.u[180 * chromaRow + 10], 128);
    EXPECT_EQ(f.v[180 * chromaRow + 630], 128);
  }
  EXPECT_GT(frames[2].v[180 * 640 + 320], 200) << "red's V";
  // 1920 x 1536 canvas into 1280 x 1024: the picture rows 152 to 871.
  const CapmPushed& wide = frames[3];
  ASSERT_EQ(wide.width, 1280);
  ASSERT_EQ(wide.height, 1024);
  EXPECT_EQ(wide.Y(640, 0), 16);
  EXPECT_EQ(wide.Y(640, 151), 16);
  EXPECT_NEAR(wide.Y(640, 152), CapmLuma(0xffffff), 2);
  EXPECT_NEAR(wide.Y(0, 871), CapmLuma(0xffffff), 2);
  EXPECT_EQ(wide.Y(1279, 872), 16);
  EXPECT_EQ(wide.Y(640, 1023), 16);
}

// The frame's buffer is reused from picture to picture and its bands are
// filled only when the picture's place changes: a picture in the same place
// finds the bands still black, a picture in another place of a frame of the
// same size gets black where the one before had its picture.
TEST_F(CapmImageTest, ReusedFramesKeepTheirBandsBlackWhenThePicturesPlaceChanges) {
  capturer_->isSyncSendData = true;
  capturer_->setImageCapturerSize(1280, 1024);
  capturer_->startCapture(0);
  struct Step {
    int width, height;
    uint32_t colour;
    int top, bottom;  // the picture's rows in the 1280 x 1024 frame
  };
  // 1920 x 1536 canvas: rows 152 to 871; 2000 x 1600 canvas, 2000 x 500
  // picture: rows 352 to 671; a 1280 x 1024 picture fills the frame.
  const Step steps[] = {
      {1920, 1080, 0xffffff, 152, 872}, {1920, 1080, 0x00ff00, 152, 872}, {2000, 500, 0xff0000, 352, 672},
      {1920, 1080, 0xffffff, 152, 872}, {1280, 1024, 0x0000ff, 0, 1024},  {1920, 1080, 0x00ff00, 152, 872},
  };
  for (const Step& step : steps) capturer_->captureImageRef(CapmSolid(step.width, step.height, step.colour), false);
  const std::vector<CapmPushed> frames = source_->Frames();
  ASSERT_EQ(frames.size(), std::size(steps));
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const CapmPushed& f = frames[i];
    const Step& step = steps[i];
    ASSERT_EQ(f.width, 1280);
    ASSERT_EQ(f.height, 1024);
    int wrongBand = 0;
    int wrongPicture = 0;
    for (int row = 0; row < 1024; ++row) {
      const bool inPicture = row >= step.top && row < step.bottom;
      for (const int col : {0, 640, 1279}) {
        if (inPicture) {
          wrongPicture += std::abs(f.Y(col, row) - CapmLuma(step.colour)) > 2;
        } else {
          wrongBand += f.Y(col, row) != 16;
        }
      }
      if (!inPicture) {
        const size_t chroma = static_cast<size_t>(row / 2) * 640 + 320;
        wrongBand += f.u[chroma] != 128;
        wrongBand += f.v[chroma] != 128;
      }
    }
    EXPECT_EQ(wrongBand, 0);
    EXPECT_EQ(wrongPicture, 0);
  }
}

TEST_F(CapmImageTest, ZeroSizedPictureKeepsThePreviousContent) {
  StartScreenShare(1920, 1080);
  capturer_->captureImageRef(CapmSolid(640, 480, 0x00ff00), true);
  auto content = capturer_->rtcPixelBuffer();
  ASSERT_TRUE(content);
  capturer_->captureImageRef(std::make_shared<mtrtcmp::RtcPicture>(), true);
  EXPECT_TRUE(log_.HasLine("dispatchCaptureImageRef frame size wrong, return frameWidth:0.000000,frameHeight:0.000000"));
  EXPECT_EQ(capturer_->rtcPixelBuffer(), content);
  // the old content went out again
  EXPECT_EQ(source_->Count(), 2u);
}

TEST_F(CapmImageTest, StillImageIsConvertedOnceAndResentWithNewTimes) {
  capturer_->isSyncSendData = true;
  capturer_->startCapture(3);
  capturer_->setImageCapturerSize(0, 0);
  auto image = CapmSolid(320, 240, 0x0000ff);
  capturer_->captureImage(image);
  EXPECT_TRUE(log_.Has("RtcImageCapturer scaleImage imageCapturerSize error:0.000000,0.000000"));
  auto content = capturer_->rtcPixelBuffer();
  ASSERT_TRUE(content);
  EXPECT_EQ(capturer_->lastImage(), image);
  capturer_->captureImage(image);  // the same picture: not converted again
  EXPECT_EQ(capturer_->rtcPixelBuffer(), content);
  capturer_->sendData();
  const std::vector<CapmPushed> frames = source_->Frames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[2].width, 320);
  EXPECT_NEAR(frames[2].Y(160, 120), CapmLuma(0x0000ff), 2);
  capturer_->captureImage(nullptr);  // clears
  EXPECT_FALSE(capturer_->rtcPixelBuffer());
  EXPECT_FALSE(capturer_->lastImage());
  capturer_->sendData();
  EXPECT_TRUE(log_.HasLine("RtcImageCapturer sendData _rtcPixelBuffer==nil"));
}

TEST_F(CapmImageTest, TimerModeConvertsOnItsQueueAndStopDropsTheContentAfterIt) {
  capturer_->startCapture(0);  // timer mode
  capturer_->captureImage(CapmSolid(64, 48, 0xff00ff));
  capturer_->flushForTesting();
  ASSERT_TRUE(capturer_->rtcPixelBuffer());
  const size_t before = source_->Count();  // the timer's first send comes 1 s after the start
  capturer_->sendData();                   // what the timer does
  EXPECT_GE(source_->Count(), before + 1);
  capturer_->startCapture(0);
  EXPECT_TRUE(log_.HasLine("RtcImageCaputer startCapture strated"));
  capturer_->captureImage(CapmSolid(64, 48, 0x00ffff));  // queued, then the stop
  capturer_->stopCapture();
  EXPECT_FALSE(capturer_->rtcPixelBuffer());
  EXPECT_FALSE(capturer_->lastImage());
  EXPECT_TRUE(log_.HasLine("RtcImageCaputer stopCapture weakSelf.rtcPixelBuffer=nil"));
  EXPECT_TRUE(log_.HasLine("RtcImageCaputer stopCapture end"));
  EXPECT_FALSE(capturer_->isStarted());
}

TEST_F(CapmImageTest, SnapshotsDecodeBackToThePictures) {
  StartScreenShare(1920, 1080);
  const uint32_t colours[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};
  capturer_->saveCaptureImage();
  capturer_->saveSendImage();
  auto picture = CapmQuarters(320, 240, colours);
  capturer_->captureImageRef(picture, true);
  EXPECT_FALSE(capturer_->isSaveCaptureImage());
  EXPECT_FALSE(capturer_->isSaveSendImage());
  EXPECT_TRUE(log_.Has("saveCaptureImageToLocal writeToFile:" + dir_.path() + "/CaptureImage.jpg,success:1"));

  std::string error;
  auto jpeg = mtrtcmp::DecodeImageFile(CapmFile(dir_, "CaptureImage.jpg"), &error);
  ASSERT_TRUE(jpeg) << error;
  EXPECT_EQ(jpeg->width, 320);
  EXPECT_EQ(jpeg->height, 240);
  for (int q = 0; q < 4; ++q) {
    const uint32_t got = CapmGet(*jpeg, (q % 2) * 160 + 80, (q / 2) * 120 + 60);
    for (int shift : {0, 8, 16}) {
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xff), static_cast<int>((colours[q] >> shift) & 0xff), 8)
          << "quarter " << q;
    }
  }
  auto png = mtrtcmp::DecodeImageFile(CapmFile(dir_, "SendImage.png"), &error);
  ASSERT_TRUE(png) << error;
  ASSERT_EQ(png->width, 320);
  ASSERT_EQ(png->height, 240);
  EXPECT_EQ(png->pixels, picture->pixels);  // lossless
  EXPECT_EQ(CapmMode(CapmFile(dir_, "CaptureImage.jpg")), 0600u);
  EXPECT_EQ(CapmMode(CapmFile(dir_, "SendImage.png")), 0600u);

  // One shot: the next conversion saves nothing.
  std::remove(CapmFile(dir_, "SendImage.png").c_str());
  capturer_->captureImageRef(picture, true);
  EXPECT_FALSE(CapmExists(CapmFile(dir_, "SendImage.png")));
}

TEST_F(CapmImageTest, SnapshotReplacesALinkAtItsNameAndNeverWritesThroughIt) {
  zurtest::TempDir elsewhere("capm");
  const std::string target = CapmFile(elsewhere, "victim");
  { std::ofstream(target) << "keep"; }
  ASSERT_EQ(::symlink(target.c_str(), CapmFile(dir_, "SendImage.png").c_str()), 0);
  StartScreenShare(1920, 1080);
  capturer_->saveSendImage();
  capturer_->captureImageRef(CapmSolid(32, 32, 0x123456), true);
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
  struct stat st {};
  ASSERT_EQ(::lstat(CapmFile(dir_, "SendImage.png").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));

  // A directory given as a link is refused.
  const std::string link = CapmFile(elsewhere, "dirlink");
  ASSERT_EQ(::symlink(dir_.path().c_str(), link.c_str()), 0);
  std::string error;
  EXPECT_FALSE(mtrtcmp::WriteImageFile(link, "x.png", *CapmSolid(4, 4, 0), mtrtcmp::ImageFileType::kPng, &error));
  EXPECT_FALSE(CapmExists(CapmFile(dir_, "x.png")));
  EXPECT_FALSE(mtrtcmp::WriteImageFile(dir_.path(), "../x.png", *CapmSolid(4, 4, 0), mtrtcmp::ImageFileType::kPng,
                                       &error));
}

TEST_F(CapmImageTest, YuvDumpAppendsEverySentFrameUntilAStopWithTheFlagClosesIt) {
  StartScreenShare(1920, 1080);
  const int64_t frameBytes = 64 * 48 + 2 * (32 * 24);
  capturer_->startSaveSendBufferYuv();
  capturer_->captureImageRef(CapmSolid(64, 48, 0x808080), true);
  capturer_->sendData();
  const std::string dump = CapmFile(dir_, "SendBuffer.yuv");
  EXPECT_EQ(CapmSize(dump), 2 * frameBytes);
  EXPECT_EQ(CapmMode(dump), 0600u);
  // Stopping the dump only clears the flag: the file stays open, and a new
  // start appends to it.
  capturer_->stopSaveSendBufferYuv();
  capturer_->sendData();
  EXPECT_EQ(CapmSize(dump), 2 * frameBytes);
  EXPECT_TRUE(RtcImageCapturer::isSaveSendBufferYuvFileOpenForTesting());
  capturer_->startSaveSendBufferYuv();
  capturer_->sendData();
  EXPECT_EQ(CapmSize(dump), 3 * frameBytes);
  // The planes, in order: Y rows, then U, then V.
  std::ifstream in(dump, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(static_cast<int64_t>(bytes.size()), 3 * frameBytes);
  EXPECT_NEAR(static_cast<uint8_t>(bytes[0]), CapmLuma(0x808080), 2);
  EXPECT_NEAR(static_cast<uint8_t>(bytes[64 * 48]), 128, 2);
  capturer_->stopCapture();
  EXPECT_FALSE(RtcImageCapturer::isSaveSendBufferYuvFileOpenForTesting());
  EXPECT_FALSE(capturer_->isSaveSendBufferYuv());
}

}  // namespace
}  // namespace capmtest
