// The program's windows and the services they share. Each window exists at
// most once: it is created at its first use and then shown and hidden until
// the program ends.
#pragma once

#include <memory>

#include "core/module1.h"
#include "core/services.h"

namespace ui {

class frmbrowse;
class frmhelp;
class frmpexra;
class frmview;
class frmver;

struct Services {
  core::MessageBoxService& boxes;
  core::InputBoxService& inputs;
  core::OpenDialogService& openDialog;
  core::KeystrokeService& keys;
  core::AttributeQuery& attributes;
  core::HelpFileReader& helpFiles;
  core::ProgramInfo& program;
  core::ProgramEnd& end;
  core::ArchiverLibrary& archiver;
};

class Forms : public core::ListingWindow {
 public:
  explicit Forms(const Services& services);
  ~Forms() override;

  frmpexra& main();
  frmview& view();
  frmver& ver();
  // The help window, created anew after the title bar's close button
  // discarded it.
  frmhelp& help();
  // Lets go of the help window; it is deleted once its close event is done.
  void discardhelp();
  // The browser window of `archive`, opened on its first use and shown.
  frmbrowse& browse(const QString& archive);

  core::Module1& module1() { return module1_; }
  const Services& services() const { return services_; }

  // core::ListingWindow: the listing goes to frmview.
  void showListing(const QString& text) override;

 private:
  Services services_;
  core::Module1 module1_;
  std::unique_ptr<frmpexra> main_;
  std::unique_ptr<frmview> view_;
  std::unique_ptr<frmver> ver_;
  std::unique_ptr<frmhelp> help_;
  std::unique_ptr<frmbrowse> browse_;
};

}  // namespace ui
