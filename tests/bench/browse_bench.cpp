// How long the browser window takes to open a large archive, offscreen: the
// library's listing for programs, the tree and the first rows drawn, against
// the table listing alone (`l`) of the same archive in the same run.
//
//   browse_bench [MEMBERS]      (default 100,000; one folder per 100 members)
#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pexra/fake_services.h"
#include "platform/stat_attribute_query.h"
#include "platform/unlha_binding.h"
#include "ui/forms.h"
#include "ui/frmbrowse.h"
#include "unlha/raw_archive.h"
#include "unlha/scratch_dir.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const long members = argc > 1 ? std::stol(argv[1]) : 100000;

  testsupport::ScratchDir scratch;
  std::vector<testsupport::RawMember> raw;
  raw.reserve(static_cast<size_t>(members));
  for (long i = 0; i < members; ++i)
    raw.push_back(testsupport::rawFile("folder" + std::to_string(i / 100) + "/member" + std::to_string(i) + ".txt",
                                       std::to_string(i)));
  const std::filesystem::path archive = scratch.path() / "large.lzh";
  testsupport::writeFile(archive, testsupport::rawLevel2Archive(raw));

  testsupport::FakeServices fakes;
  platform::StatAttributeQuery attributes;
  platform::UnlhaBinding binding({QStringLiteral(PEXRA_BIN_DIR "/libunlha32.so")},
                                 [](const QString& message) { std::fprintf(stderr, "%s\n", qPrintable(message)); });
  ui::Forms forms({fakes.boxes, fakes.inputs, fakes.openDialog, fakes.keys, attributes, fakes.helpFiles, fakes.program,
                   fakes.end, binding});

  QElapsedTimer table;
  table.start();
  binding.unlha(QStringLiteral("l ") + QString::fromStdString(archive.string()), 1 << 30, core::ArchiverAction::List);
  const double tableSeconds = table.nsecsElapsed() / 1e9;

  QElapsedTimer open;
  open.start();
  ui::frmbrowse& window = forms.browse(QString::fromStdString(archive.string()));
  window.treemembers->expandAll();
  window.treemembers->viewport()->repaint();
  QApplication::processEvents();
  const double openSeconds = open.nsecsElapsed() / 1e9;

  std::printf("%ld members: browser open %.3f s (all folders expanded), table listing %.3f s, ratio %.2f\n", members,
              openSeconds, tableSeconds, openSeconds / tableSeconds);
  return fakes.boxes.calls.empty() ? 0 : 1;
}
