/*
 * Turns float samples into finished sound files. The WAV writer builds the whole file in memory
 * and writes it at once. The Ogg writer feeds libvorbis in chunks and passes the result on from
 * blocks to packets to pages, writing each page as it fills. Both clamp samples to [-1, 1] first
 * and report failure by returning false.
 */
#include "tools/artgen/audio/AudioFiles.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace artgen::audio {

namespace {

// Lets unique_ptr close the file on every return path, early ones included.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Lowest byte first, whatever the byte order of the machine: 44100 (0xAC44) in four bytes becomes
// 44 AC 00 00.
void putLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// With an item size of 1, fwrite returns the number of bytes written, so a short write is noticed.
// An empty block counts as written.
bool writeAll(FILE* f, const void* data, size_t size) {
    return size == 0 || std::fwrite(data, 1, size, f) == size;
}

}  // namespace

bool writeWav(const std::string& path, const Mono& samples) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes, hence 36 and not the full 44-byte header.
    // 100 samples give 200 data bytes, a size of 236 and a file of 244 bytes.
    putLe(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);         // fmt chunk size
    putLe(out, 1, 2);          // PCM
    putLe(out, 1, 2);          // mono
    putLe(out, kRate, 4);      // sample rate
    putLe(out, kRate * 2, 4);  // byte rate
    putLe(out, 2, 2);          // block align
    putLe(out, 16, 2);         // bits per sample
    out += "data";
    putLe(out, dataBytes, 4);
    for (float s : samples) {
        // Clamping comes first because a louder sample would not fit into int16_t after scaling.
        const float c = std::clamp(s, -1.0f, 1.0f);
        const auto v = static_cast<int16_t>(std::lround(c * 32767.0f));
        // The unsigned cast keeps the bit pattern of negative samples: -1 is written as FF FF.
        putLe(out, static_cast<uint16_t>(v), 2);
    }
    File f(std::fopen(path.c_str(), "wb"));
    return f && writeAll(f.get(), out.data(), out.size());
}

bool writeOggVorbis(const std::string& path, const Mono& left, const Mono& right, float quality) {
    // Tested before the file is opened, so a mismatch leaves an existing file untouched.
    if (left.size() != right.size()) return false;
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;

    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, kRate, quality) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "zestoria artgen");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // A fixed serial number keeps the output byte-for-byte reproducible.
    ogg_stream_init(&os, 0x5A657374);

    bool ok = true;
    ogg_page og;
    ogg_packet op;
    // After the first failed write ok stays false, so later pages are skipped and the encoding
    // loop stops.
    auto writePage = [&](const ogg_page& page) {
        ok = ok && writeAll(f.get(), page.header, page.header_len) &&
             writeAll(f.get(), page.body, page.body_len);
    };
    {
        ogg_packet header, headerComm, headerCode;
        vorbis_analysis_headerout(&vd, &vc, &header, &headerComm, &headerCode);
        ogg_stream_packetin(&os, &header);
        ogg_stream_packetin(&os, &headerComm);
        // The three headers must come before any audio. Flushing them out at once makes the audio
        // start on a fresh page, as Ogg Vorbis requires.
        ogg_stream_packetin(&os, &headerCode);
        while (ogg_stream_flush(&os, &og) != 0) writePage(og);
    }

    constexpr size_t kChunk = 4096;
    size_t pos = 0;
    bool eos = false;
    // Runs on past the last sample until the end-of-stream page is written. 10000 samples go in as
    // 4096, 4096 and 1808, then an empty write marks the end.
    while (!eos && ok) {
        if (pos < left.size()) {
            const size_t n = std::min(kChunk, left.size() - pos);
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                buffer[0][i] = std::clamp(left[pos + i], -1.0f, 1.0f);
                buffer[1][i] = std::clamp(right[pos + i], -1.0f, 1.0f);
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            pos += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);  // end of stream
        }
        // One chunk may complete no block or several, so everything ready is drained before more
        // input goes in.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &og) != 0) {
                    writePage(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }

    // The block is cleared before the state it belongs to, and the info last because the encoder
    // state refers to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return ok;
}

}  // namespace artgen::audio
