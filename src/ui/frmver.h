// The version window: the version comment in a green frame, hidden with OK.
#pragma once

#include <QWidget>

class QLabel;

namespace ui {

class frmver : public QWidget {
  Q_OBJECT

 public:
  frmver();

  QLabel* lblversion;
};

}  // namespace ui
