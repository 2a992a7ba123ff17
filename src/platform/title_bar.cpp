#include "platform/title_bar.h"

#include <QtGui/qguiapplication_platform.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <cstdint>

#ifdef PEXRA_HAVE_XCB
#include <xcb/xcb.h>

#include <cstring>
#endif

namespace platform {

namespace {

#ifdef PEXRA_HAVE_XCB
// The _MOTIF_WM_HINTS property: flags, functions, decorations, input mode,
// status, each a 32-bit word.
constexpr uint32_t kHintFunctions = 1u << 0;
constexpr uint32_t kHintDecorations = 1u << 1;
constexpr uint32_t kFunctionResize = 1u << 1;
constexpr uint32_t kFunctionMove = 1u << 2;
constexpr uint32_t kFunctionClose = 1u << 5;
constexpr uint32_t kDecorBorder = 1u << 1;
constexpr uint32_t kDecorResizeHandle = 1u << 2;
constexpr uint32_t kDecorTitle = 1u << 3;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  free(reply);
  return atom;
}

void writeHints(QWidget* window, TitleButtons buttons) {
  // The offscreen platform answers to the X11 interface too, without a
  // connection.
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return;
  const xcb_atom_t atom = internAtom(connection, "_MOTIF_WM_HINTS");
  if (atom == XCB_ATOM_NONE) return;
  uint32_t functions = kFunctionMove | kFunctionResize;
  if (buttons == TitleButtons::CloseOnly) functions |= kFunctionClose;
  const uint32_t hints[5] = {kHintFunctions | kHintDecorations, functions,
                             kDecorBorder | kDecorResizeHandle | kDecorTitle, 0, 0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom, atom, 32, 5,
                      hints);
  xcb_flush(connection);
}
#endif

// Writes the hints when its window is shown: Qt writes its own when it
// creates the native window or its flags change, both before that.
class TitleBarHints : public QObject {
 public:
  TitleBarHints(QWidget* window, TitleButtons buttons) : QObject(window), buttons_(buttons) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
#ifdef PEXRA_HAVE_XCB
    if (event->type() == QEvent::Show && watched == parent()) writeHints(static_cast<QWidget*>(watched), buttons_);
#else
    (void)watched;
    (void)event;
#endif
    return false;
  }

 private:
  TitleButtons buttons_;
};

}  // namespace

void askForTitleBar(QWidget* window, TitleButtons buttons) { new TitleBarHints(window, buttons); }

}  // namespace platform
