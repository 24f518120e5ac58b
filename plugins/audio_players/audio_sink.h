#pragma once

#include <gst/gst.h>

#include <string>

// The elements `description` names, as gst-launch writes them, as one floating bin to play
// into. Throws with GStreamer's reason when they cannot be made.
GstElement* audioSinkFromDescription(const std::string& description);
