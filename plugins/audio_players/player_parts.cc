/*
 * Turns GStreamer's parse and bus errors into C++ strings, freeing each GError after its text is
 * copied.
 */
#include "player_parts.h"

#include <stdexcept>

GstElement* audioSinkFromDescription(const std::string& description) {
  GError* error = nullptr;
  // TRUE exposes the unlinked pads on the bin itself, so that callers can link to it like a single
  // element.
  GstElement* sink = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
  if (sink == nullptr) {
    const std::string message = error != nullptr ? error->message : description;
    if (error != nullptr) g_error_free(error);
    throw std::runtime_error("cannot play into \"" + description + "\": " + message);
  }
  return sink;
}

std::string playbackErrorOf(GstMessage* message) {
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  const std::string text = error != nullptr ? error->message : "unknown playback error";
  if (error != nullptr) g_error_free(error);
  return text;
}
