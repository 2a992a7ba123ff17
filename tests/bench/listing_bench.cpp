// How the listing window scrolls a large listing: the time to show it, and
// the time of one wheel step and of one Page Down, each with the repaint it
// causes, for a listing of N members and for one of 1,000 members in the same
// run (the ratio says how scrolling grows with the listing; tests/bench/
// README.md has the command):
//
//   listing_bench [MEMBERS] [STEPS]     default 100000 members, 200 steps
//
// Runs on any Qt platform (QT_QPA_PLATFORM=offscreen for none at all).
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pexra/fake_services.h"
#include "ui/frmview.h"

namespace {

// A listing shaped as the library writes one: a header, one line a member
// (every tenth with a name long enough for a line of its own), totals.
QString listingOf(int members) {
  QStringList lines{QStringLiteral("  原サイズ  圧縮サイズ   比率 日付       時刻     方式  CRC  名前"),
                    QStringLiteral("---------- ---------- ------ ---------- -------- ----- ---- --------------------")};
  for (int i = 0; i < members; ++i) {
    const QString name = QStringLiteral("資料/フォルダ%1/ファイル%2.txt").arg(i / 100).arg(i);
    const QString columns = QStringLiteral("%1 %2  55.0% 2026-12-21 04:49:00 -lh5- %3 ")
                                .arg(1000 + i, 10)
                                .arg(550 + i / 2, 10)
                                .arg(i & 0xFFFF, 4, 16, QChar(u'0'))
                                .toUpper();
    if (i % 10 == 0) {
      lines << name + QStringLiteral("/とても長い名前").repeated(4);
      lines << columns;
    } else {
      lines << columns + name;
    }
  }
  lines << QStringLiteral("---------- ---------- ------ ---------- -------- ----- ---- --------------------");
  lines << QStringLiteral("%1 %2  55.0% 合計 %3 個").arg(1000 * members, 10).arg(550 * members, 10).arg(members);
  return lines.join(u'\n') + u'\n';
}

struct Figures {
  double showMs;
  double wheelMs;
  double pageMs;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

Figures measure(ui::frmview& view, int members, int steps) {
  const QString listing = listingOf(members);
  QElapsedTimer clock;
  clock.start();
  view.showListing(listing);
  view.repaint();
  QCoreApplication::processEvents();
  Figures figures{};
  figures.showMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;

  QWidget* area = view.lblview->viewport();
  std::vector<double> wheel;
  for (int i = 0; i < steps; ++i) {
    clock.restart();
    const QPointF at(100, 100);
    QWheelEvent step(at, area->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area, &step);
    area->repaint();
    QCoreApplication::processEvents();
    wheel.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  view.lblview->setFocus();
  std::vector<double> page;
  for (int i = 0; i < steps; ++i) {
    clock.restart();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(view.lblview, &down);
    area->repaint();
    QCoreApplication::processEvents();
    page.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  figures.wheelMs = median(wheel);
  figures.pageMs = median(page);
  if (view.lblview->verticalScrollBar()->value() == 0) std::fprintf(stderr, "listing_bench: the view did not move\n");
  return figures;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const int members = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int steps = argc > 2 ? std::atoi(argv[2]) : 200;
  testsupport::FakeServices fakes;
  ui::Forms forms(fakes.services());
  ui::frmview& view = forms.view();
  const Figures small = measure(view, 1000, steps);
  const Figures large = measure(view, members, steps);
  std::printf("members     show ms   wheel step ms   page down ms\n");
  std::printf("%7d  %10.1f  %14.3f  %13.3f\n", 1000, small.showMs, small.wheelMs, small.pageMs);
  std::printf("%7d  %10.1f  %14.3f  %13.3f\n", members, large.showMs, large.wheelMs, large.pageMs);
  std::printf("ratio (%d ÷ 1000): wheel step %.2f, page down %.2f\n", members, large.wheelMs / small.wheelMs,
              large.pageMs / small.pageMs);
  return 0;
}
