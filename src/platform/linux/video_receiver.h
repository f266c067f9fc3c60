#pragma once
// The receiving end of one remote video track on the subscriber: rtpvp8depay -> appsink. Each depayloaded
// frame is offered to VideoWatches on the streaming thread; a watched track's frames go to the page's decoder
// on the watcher's bridge channel, and keyframes are asked for upstream (webrtcbin turns the request into a
// picture loss indication to the sender) while a watcher waits for one.

#include <gst/gst.h>

#include <string>

#include "lib/voice/video_watch.h"

namespace vesmaro::platform {

// Whether the subscriber pad's caps are a video codec this branch receives (VP8).
bool receives_video(GstCaps* caps);

// A bin with a ghost sink pad for the track's RTP. `watches` must outlive the bin's streaming (the pipeline
// goes to NULL before it is destroyed).
GstElement* make_video_branch(const std::string& track_sid, voice::VideoWatches& watches);

}  // namespace vesmaro::platform
