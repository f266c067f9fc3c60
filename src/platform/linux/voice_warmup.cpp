#include "platform/linux/voice_warmup.h"

#include <gst/gst.h>

#include "lib/bridge/bridge.h"
#include "platform/linux/host.h"

namespace vesmaro::platform {
namespace {

// The elements of a call's pipelines and those webrtcbin makes for its transports. Making one loads its plugin
// and the libraries behind it; DTLS makes the process's certificate with its first element.
constexpr const char* kCallElements[] = {
    "webrtcbin",     "rtpbin",     "nicesrc",    "nicesink", "dtlssrtpenc", "dtlssrtpdec",
    "srtpenc",       "srtpdec",    "rtpfunnel",  "pulsesrc", "pulsesink",   "audioconvert",
    "audioresample", "level",      "volume",     "opusenc",  "opusdec",     "rtpopuspay",
    "rtpopusdepay",  "audiomixer", "capsfilter", "fakesink", "queue",       "rtphdrextclientaudiolevel",
};

void warm_media_framework() {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  for (const char* name : kCallElements) {
    GstElement* element = gst_element_factory_make(name, nullptr);
    if (element) gst_object_unref(gst_object_ref_sink(element));
  }
}

}  // namespace

voice::Warmup& media_warmup() {
  static voice::Warmup* warmup = new voice::Warmup(warm_media_framework, post_to_main);
  return *warmup;
}

void register_voice_warmup(bridge::Bridge& bridge) {
  bridge.facility("voice", "prepare", bridge::Run::Main, [](bridge::Call&) -> bridge::Json {
    media_warmup().start();
    return nullptr;
  });
}

}  // namespace vesmaro::platform
