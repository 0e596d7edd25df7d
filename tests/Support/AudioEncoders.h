/*
 * Turns arrays of interleaved samples into complete audio files held in memory. The FLAC functions
 * hand their samples to a stream encoder, which delivers its output through one shared callback
 * into the caller's byte vector. The Vorbis path runs in stages: samples to analysis blocks,
 * blocks to packets, packets to Ogg pages, and pages to bytes. The MP3 path goes through temporary
 * files and a shell command instead.
 */
#pragma once
// Encoded audio fixtures made at test time: FLAC by libFLAC's encoder, Ogg Vorbis by
// libvorbisenc, MP3 by sox (test-only; no MP3 encoder library is linked). Samples are
// interleaved; each returns the whole encoded file, or empty when the encoder refused.

#include "Main/Types/QTypes.h"

#include <FLAC/stream_encoder.h>
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace audioenc
{
using Bytes = std::vector<U08>;

// The encoder calls this many times, with the stream header first and then the frames. `client` is
// the byte vector given as the last argument of the init call, so that vector must outlive the
// encoder's finish.
inline FLAC__StreamEncoderWriteStatus FlacWrite(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                                uint32_t, uint32_t, void* client)
{
    Bytes& out = *static_cast<Bytes*>(client);
    out.insert(out.end(), buffer, buffer + bytes);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// `blockSize` 0 leaves the encoder's own; without `subset` blocks may be as long as the format
// allows (65535 frames).
inline Bytes Flac(const std::vector<S32>& samples, U32 channels, U32 bits, U32 rate, U32 blockSize = 0,
                  BIT subset = true)
{
    Bytes out;
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_streamable_subset(encoder, subset);
    FLAC__stream_encoder_set_channels(encoder, channels);
    FLAC__stream_encoder_set_bits_per_sample(encoder, bits);
    FLAC__stream_encoder_set_sample_rate(encoder, rate);
    FLAC__stream_encoder_set_compression_level(encoder, 5);
    if (blockSize)
        FLAC__stream_encoder_set_blocksize(encoder, blockSize);
    // The null callbacks are seek, tell and metadata. Unable to seek, the encoder can't go back to
    // fill in the header, so the total length stays 0, which FLAC defines as unknown.
    if (FLAC__stream_encoder_init_stream(encoder, &FlacWrite, nullptr, nullptr, nullptr, &out) ==
        FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        // The count is in frames, not values: 9 values in 2 channels make 4 frames and the ninth
        // is dropped. `channels` must not be 0.
        const BIT ok = FLAC__stream_encoder_process_interleaved(encoder, samples.data(), U32(samples.size() / channels));
        // Finish comes first in the test so that it runs even after a failed process call; it also
        // writes out the last, partly filled block.
        if (!FLAC__stream_encoder_finish(encoder) || !ok)
            out.clear();
    }
    FLAC__stream_encoder_delete(encoder);
    return out;
}

// A stereo 16-bit FLAC of `seconds` of a quiet square wave at `rate`, encoded a second at a time;
// its stream information declares its length, as an encoder that knows it writes it.
inline Bytes LongFlac(U32 seconds, U32 rate = 48000)
{
    Bytes out;
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(encoder, 2);
    FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
    FLAC__stream_encoder_set_sample_rate(encoder, rate);
    FLAC__stream_encoder_set_compression_level(encoder, 0);
    FLAC__stream_encoder_set_blocksize(encoder, 4608);
    // Must precede the init call, which writes the header; without a seek callback the length
    // can't be added afterwards.
    FLAC__stream_encoder_set_total_samples_estimate(encoder, FLAC__uint64(seconds) * rate);
    if (FLAC__stream_encoder_init_stream(encoder, &FlacWrite, nullptr, nullptr, nullptr, &out) !=
        FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        return {};
    std::vector<S32> block(2 * U64(rate));
    // Counts values, not frames: 200 values are 100 stereo frames, so a full wave takes 200
    // frames, or 240 Hz at 48000. Both channels of a frame get the same value, since 200 is even.
    for (U32 i = 0; i < block.size(); ++i)
        block[i] = (i / 200) % 2 ? 300 : -300;
    for (U32 s = 0; s < seconds; ++s)
        (void)FLAC__stream_encoder_process_interleaved(encoder, block.data(), rate);
    (void)FLAC__stream_encoder_finish(encoder);
    FLAC__stream_encoder_delete(encoder);
    return out;
}

// Header and body lie in separate buffers belonging to the ogg stream, so both are copied before
// the next page is asked for.
inline void AppendPage(Bytes& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Interleaved floats at a quality of 0.4.
inline Bytes Ogg(const std::vector<F32>& samples, U32 channels, U32 rate, int serial = 1)
{
    Bytes out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, long(channels), long(rate), 0.4f) != 0) {
        // Only `info` has been set up at this point, so it alone needs clearing.
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    ogg_packet header, commentPacket, codebook;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebook);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebook);
    ogg_page page;
    // Flushing forces out pages that aren't full, so the audio packets start on a fresh page, as
    // Vorbis in Ogg requires.
    while (ogg_stream_flush(&stream, &page))
        AppendPage(out, page);
    const size_t frames = samples.size() / channels;
    for (size_t at = 0; at <= frames; at += 1024) {
        const size_t n = std::min<size_t>(1024, frames - at);
        if (n > 0) {
            // The library wants one array per channel, so the loop separates the interleaved
            // values: in stereo, at 1024 with k 1 and c 1 reads samples[2051].
            float** in = vorbis_analysis_buffer(&dsp, int(n));
            for (size_t k = 0; k < n; ++k)
                for (U32 c = 0; c < channels; ++c)
                    in[c][k] = samples[(at + k) * channels + c];
        }
        vorbis_analysis_wrote(&dsp, int(n));
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                // Gives out a page only once enough data has gathered; the remainder waits in the
                // stream for the flush after the loop.
                while (ogg_stream_pageout(&stream, &page))
                    AppendPage(out, page);
            }
        }
        if (n == 0)
            break;
    }
    while (ogg_stream_flush(&stream, &page))
        AppendPage(out, page);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    // Cleared last because the analysis state still refers to it.
    vorbis_info_clear(&info);
    return out;
}

// 16-bit samples through sox; empty when sox or its MP3 format is missing.
inline Bytes Mp3(const std::vector<S32>& samples, U32 channels, U32 rate)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    // The process id keeps test programs running side by side apart, but calls within one process
    // share the names and must not overlap.
    const std::string stem = (folder / ("quilm-mp3-" + std::to_string(::getpid()))).string();
    {
        // The inner scope closes the file, so its data is all written before sox opens it.
        std::ofstream raw(stem + ".raw", std::ios::binary);
        for (S32 s : samples) {
            // Keeps the low 16 bits, written low byte first to match sox's -L: -2 becomes FE FF. A
            // value outside the 16-bit range wraps, so 40000 is read as -25536.
            const U16 v = U16(std::int16_t(s));
            raw.put(char(v & 0xFF)).put(char(v >> 8));
        }
    }
    const std::string command = "sox -q -t raw -e signed-integer -b 16 -L -c " + std::to_string(channels) + " -r " +
                                std::to_string(rate) + " '" + stem + ".raw' -C 128 '" + stem + ".mp3' 2>/dev/null";
    Bytes out;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(stem + ".mp3", std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::remove(stem + ".raw");
    // Removing a file that sox never made is no error; it just returns false.
    std::filesystem::remove(stem + ".mp3");
    return out;
}
} // namespace audioenc
