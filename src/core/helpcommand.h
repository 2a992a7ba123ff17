// The help command: reads the help file beside the program file and makes
// the help text and its topic index from it, or says that the file is missing.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/helptopics.h"
#include "core/services.h"

namespace core {

// The program file's name as it stands on this platform.
#ifdef _WIN32
inline const QString kProgramFileExtension = QStringLiteral(".exe");
#else
inline const QString kProgramFileExtension;
#endif

struct HelpContent {
  QString text;  // every line followed by CR LF, the last one included
  TopicIndex topics;
};

// The help file's name: the program file's name without extension, ".txt".
QString helpfilename(ProgramInfo& program);

// The lines joined as the help text: each followed by CR and LF.
QString helptext(const QStringList& lines);

// Reads the help file from the program's directory. When it cannot be opened,
// shows the OK box that names it and the program file, and answers nullopt.
std::optional<HelpContent> loadhelp(HelpFileReader& files, ProgramInfo& program, MessageBoxService& boxes);

}  // namespace core
