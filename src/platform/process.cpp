#include "platform/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace platform {

QString ProcessInfo::directory() { return QCoreApplication::applicationDirPath(); }

QString ProcessInfo::baseName() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

QString ProcessInfo::commandLine() { return arguments_.mid(1).join(u' '); }

QString ProcessInfo::workingDirectory() { return QDir::currentPath(); }

void ProcessEnd::endNow(int status) {
  // The program keeps no files open for writing (the library closes what it
  // writes before it returns), so nothing is lost by skipping destructors.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace platform
