// The application frame as the start-up, the main entry and the end of work see it: a caption,
// a size, a place and visibility. The desktop program's frame is MainFrame (main_frame.h); tests
// use a plain recording one.
#pragma once

#include <string>

namespace irv {

struct FrameGeometry {
  int top = 0, left = 0, height = 0, width = 0;
};

class Frame {
 public:
  virtual ~Frame() = default;
  virtual void set_caption(const std::string& text) = 0;
  virtual std::string caption() const = 0;
  virtual void set_size(int width, int height) = 0;
  virtual void set_visible(bool visible) = 0;
  virtual bool is_visible() const = 0;
  // The working shape: no close button, movable and resizable, at least 450 by 10 pixels, at the
  // given place and size, in the normal window state.
  virtual void shape(const FrameGeometry& g) = 0;
  virtual FrameGeometry geometry() const = 0;
  // The status bar with its clock, in which the menu shows its messages.
  virtual void show_status_bar() = 0;
};

}  // namespace irv
