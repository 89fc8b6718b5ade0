#include "X11TestWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace editortest {

struct X11TestWindow::Impl {
  Display* display = nullptr;
  Window window = 0;
};

std::unique_ptr<X11TestWindow> X11TestWindow::Open(int width, int height) {
  if (!std::getenv("DISPLAY")) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->display = XOpenDisplay(nullptr);
  if (!impl->display) return nullptr;
  impl->window = XCreateSimpleWindow(impl->display, DefaultRootWindow(impl->display), 0, 0,
                                     static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0);
  XMapWindow(impl->display, impl->window);
  XSync(impl->display, False);
  return std::unique_ptr<X11TestWindow>(new X11TestWindow(std::move(impl)));
}

X11TestWindow::X11TestWindow(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}

X11TestWindow::~X11TestWindow() {
  XDestroyWindow(mImpl->display, mImpl->window);
  XCloseDisplay(mImpl->display);
}

void* X11TestWindow::Handle() const { return reinterpret_cast<void*>(mImpl->window); }

uint32_t X11TestWindow::Pixel(int x, int y) const {
  XSync(mImpl->display, False);
  XImage* image = XGetImage(mImpl->display, mImpl->window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  const auto pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
  XDestroyImage(image);
  return pixel;
}

} // namespace editortest
