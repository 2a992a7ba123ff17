// The archive procedures: each builds one command text, makes one call of the
// archiver library, and shows the error box when the call fails. They tell
// their caller whether the call succeeded; callers may ignore it.
#pragma once

#include <QString>
#include <cstdint>

#include "core/services.h"

namespace core {

// The output buffers of the calls, for a library that cuts its report to the
// buffer; the real one hands over the whole report (services.h).
inline constexpr int kCommandBufferSize = 120;
inline constexpr int kListingBufferSize = 10000;

class Module1 {
 public:
  Module1(ArchiverLibrary& archiver, MessageBoxService& boxes, ListingWindow& listing, AttributeQuery& attributes)
      : archiver_(archiver), boxes_(boxes), listing_(listing), attributes_(attributes) {}

  // "u -r2x1 " when recursive is exactly 1, else "u "; then archive, " ", files.
  bool dopress(const QString& files, const QString& archive, int16_t recursive);
  // "e -x1 " archive " " directory " *.*"
  bool dounpress(const QString& archive, const QString& directory);
  // "l " archive; the output is shown in the listing window whatever the
  // result.
  bool doview(const QString& archive);

  // True when the path names an existing object that is not a directory. A
  // path with "*" or "?", and the empty text, are false without any query.
  bool isfile(const QString& path) const;

  // 1 only while shell mode shows a listing: closing the listing window then
  // ends the program.
  int16_t viewonly = 0;

  // The error box when the call failed: the reason (how many failed, and the
  // first), the whole report behind it; for a listing the reason alone, as
  // the listing window shows the rest.
  void tell(const ArchiverReply& reply, bool listing = false);

 private:
  ArchiverReply call(const QString& command, int bufferSize, ArchiverAction action);

  ArchiverLibrary& archiver_;
  MessageBoxService& boxes_;
  ListingWindow& listing_;
  AttributeQuery& attributes_;
};

}  // namespace core
