/*
 * Builds each window on its first request, keeps ownership of it and returns the same object
 * afterwards, passing itself to the windows that take a Forms reference.
 */
#include "ui/forms.h"

#include <QApplication>

#include "ui/frmbrowse.h"
#include "ui/frmhelp.h"
#include "ui/frmpexra.h"
#include "ui/frmver.h"
#include "ui/frmview.h"
#include "ui/program_icon.h"

namespace ui {

Forms::Forms(const Services& services)
    : services_(services), module1_(services.archiver, services.boxes, *this, services.attributes) {
  // Every window and box without an icon of its own, in shell mode too.
  QApplication::setWindowIcon(programIcon());
}

Forms::~Forms() = default;

frmpexra& Forms::main() {
  if (!main_) main_ = std::make_unique<frmpexra>(*this);
  return *main_;
}

frmview& Forms::view() {
  if (!view_) view_ = std::make_unique<frmview>(*this);
  return *view_;
}

frmver& Forms::ver() {
  if (!ver_) ver_ = std::make_unique<frmver>();
  return *ver_;
}

frmhelp& Forms::help() {
  if (!help_) help_ = std::make_unique<frmhelp>(*this);
  return *help_;
}

// The help window calls this from its own close event, so it must outlive the call: release()
// empties the pointer, letting help() build another, and deleteLater() waits for the event loop.
void Forms::discardhelp() {
  if (help_) help_.release()->deleteLater();
}

frmbrowse& Forms::browse(const QString& archive) {
  if (!browse_) browse_ = std::make_unique<frmbrowse>(*this, archive);
  browse_->show();
  return *browse_;
}

void Forms::showListing(const QString& text) { view().showListing(text); }

}  // namespace ui
