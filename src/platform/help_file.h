// Reads the help file: code page 932 text, lines ended by CR LF or CR alone.
#pragma once

#include "core/services.h"

namespace platform {

class HelpFile : public core::HelpFileReader {
 public:
  std::optional<QStringList> readLines(const QString& path) override;
};

}  // namespace platform
