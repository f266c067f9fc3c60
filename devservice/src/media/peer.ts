import {
  RTCPeerConnection,
  useAbsSendTime,
  useAudioLevelIndication,
  useNACK,
  useOPUS,
  usePLI,
  useREMB,
  useRepairedRtpStreamId,
  useSdesMid,
  useSdesRTPStreamId,
  useTransportWideCC,
  useTWCC,
  useVP8,
} from 'werift';
import { isLoopbackAddress } from './sdp.ts';

/**
 * A peer connection that gathers one host candidate on 127.0.0.1 and never answers or checks
 * anything that is not on loopback. No ICE servers: werift's default is a public STUN server, whose
 * name it would look up while gathering. Opus and VP8 are forwarded as they arrive; the audio level
 * extension feeds the active speaker detection.
 */
export function createPeer(): RTCPeerConnection {
  return new RTCPeerConnection({
    iceServers: [],
    codecs: {
      audio: [useOPUS({ payloadType: 111, parameters: 'minptime=10;useinbandfec=1', rtcpFeedback: [useTWCC()] })],
      video: [useVP8({ payloadType: 96, rtcpFeedback: [useNACK(), usePLI(), useREMB(), useTWCC()] })],
    },
    headerExtensions: {
      audio: [useSdesMid(), useAudioLevelIndication()],
      video: [useSdesMid(), useSdesRTPStreamId(), useRepairedRtpStreamId(), useTransportWideCC(), useAbsSendTime()],
    },
    iceUseIpv4: false,
    iceUseIpv6: false,
    iceAdditionalHostAddresses: ['127.0.0.1'],
    iceInterfaceAddresses: { udp4: '127.0.0.1' },
    iceFilterStunResponse: (_message, address) => isLoopbackAddress(address[0]),
    iceFilterCandidatePair: (pair) => isLoopbackAddress(pair.remoteCandidate.host),
  });
}

/**
 * werift hands an inactive transceiver of any kind to the next one created, local or from a remote
 * offer, and takes its mid, so the section it belonged to goes missing. Sections here are never
 * recycled: the browser keeps its inactive sections too.
 */
export function keepInactiveSections(pc: RTCPeerConnection): void {
  for (const transceiver of pc.getTransceivers()) transceiver.usedForSender = true;
}
