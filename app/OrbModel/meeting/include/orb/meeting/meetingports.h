#pragma once
// What the meeting models need of the desktop around them, injected so that
// the models stay toolkit-free:
// - TextMeasure: the height a text takes in the system font at a size,
//   wrapped to a width (meeting-history lines are measured at 14 / 396);
// - VideoView and VideoViewFactory: the view that renders one track of the
//   media bridge, and what makes such views (the window's tiles);
// - OrgUserLookup: the organisation's users by number (answers nothing
//   until the organisation store is there).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "mtrtcmphost/rtchelper_api.h"

namespace orb {

struct ContactData;

class TextMeasure {
 public:
  static constexpr double kHistoryFontSize = 14.0;
  static constexpr double kHistoryWidth = 396.0;
  virtual ~TextMeasure() = default;
  // Height of the text in the system font of that size, wrapped to width.
  virtual double heightOfText(std::string_view text, double fontSize, double width) const = 0;
  // The height of a meeting-history line.
  double historyLineHeight(std::string_view text) const { return heightOfText(text, kHistoryFontSize, kHistoryWidth); }
};

// A measure without a toolkit: lines of a fixed height, a wrap every
// width / (fontSize * 0.6) characters (code points).
class PlainTextMeasure : public TextMeasure {
 public:
  double heightOfText(std::string_view text, double fontSize, double width) const override;
};

// A view that renders one track. The view reports its frame size through
// the size callback (on the thread where it learns it).
class VideoView {
 public:
  using SizeCallback = std::function<void(double width, double height)>;
  virtual ~VideoView() = default;
  // Adds the view as a renderer of the track.
  virtual void attach(mtrtcmphost::RtcTrackPtr track) = 0;
  // Shows an empty frame.
  virtual void renderNil() = 0;
  // Removes the view from its track's renderers.
  virtual void detach() = 0;
  // Takes the view off the window (when it is on one).
  virtual void removeFromSuperview() {}
  void setSizeCallback(SizeCallback cb) { sizeCallback_ = std::move(cb); }

 protected:
  void reportSize(double width, double height) const {
    if (sizeCallback_) sizeCallback_(width, height);
  }

 private:
  SizeCallback sizeCallback_;
};
using VideoViewPtr = std::shared_ptr<VideoView>;

class VideoViewFactory {
 public:
  enum class Renderer { kMetal, kOpenGL };
  virtual ~VideoViewFactory() = default;
  // Whether the faster renderer can be used on this machine.
  virtual bool isMetalAvailable() const { return true; }
  // A new view (null: the window cannot make one now).
  virtual VideoViewPtr makeVideoView(Renderer renderer) = 0;

  // The factory a record uses when it was given none (makes no views until
  // the application installs one; null puts that one back).
  static std::shared_ptr<VideoViewFactory> defaultFactory();
  static void installDefault(std::shared_ptr<VideoViewFactory> factory);
};

// The platform's user query for the numbers the directory does not know:
// a contact queued under its number is filled in place by the answer;
// finished runs once the round ended (on any thread).
class ContactQuery {
 public:
  virtual ~ContactQuery() = default;
  virtual void queueContactByE164(std::shared_ptr<ContactData> contact) = 0;
  virtual void queryQueuedByE164(std::function<void()> finished) = 0;
};

class OrgUserLookup {
 public:
  virtual ~OrgUserLookup() = default;
  // The organisation's user with this E.164 number, as a contact (null: none).
  virtual std::shared_ptr<ContactData> contactByE164(std::string_view /*e164*/) const { return nullptr; }
};

}  // namespace orb
