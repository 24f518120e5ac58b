#pragma once

#include <gst/gst.h>

#include <string>

// What the single-play player and the looped sound both need from GStreamer.

// The elements `description` names, as gst-launch writes them, as one floating bin to play
// into. Throws with GStreamer's reason when they cannot be made.
GstElement* audioSinkFromDescription(const std::string& description);

// The text of an error message from a pipeline's bus.
std::string playbackErrorOf(GstMessage* message);
