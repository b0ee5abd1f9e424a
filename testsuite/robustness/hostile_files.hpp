// Small hostile files the robustness tests make for themselves: PNG chunks,
// a picture whose deflate stream goes on past its image, base64, WAVs.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

namespace robust {

inline std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::string chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc);
}

inline std::string zlibOf(const std::string& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    out.resize(size);
    return out;
}

inline const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

inline std::string base64(const std::string& in) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const std::uint32_t v = static_cast<unsigned char>(in[i]) << 16 | static_cast<unsigned char>(in[i + 1]) << 8 |
                                static_cast<unsigned char>(in[i + 2]);
        out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], k[v & 63]};
    }
    if (i + 1 == in.size()) {
        const std::uint32_t v = static_cast<unsigned char>(in[i]) << 16;
        out += {k[v >> 18], k[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        const std::uint32_t v = static_cast<unsigned char>(in[i]) << 16 | static_cast<unsigned char>(in[i + 1]) << 8;
        out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], '='};
    }
    return out;
}

// The rows of a w x h RGBA picture (each with its filter byte), a pattern.
inline std::string rgbaRows(std::uint32_t w, std::uint32_t h) {
    std::string rows;
    for (std::uint32_t y = 0; y < h; ++y) {
        rows += '\0';
        for (std::uint32_t x = 0; x < w * 4; ++x) {
            rows += static_cast<char>(x * 7 + y);
        }
    }
    return rows;
}

// A w x h RGBA PNG whose deflate stream goes on after the image with
// `zeroMiB` MiB of zeros (a thousandth of that on disk) and is then cut off,
// chunks and all: a reader that reads past the image's last row fails.
inline std::string pngGoingOn(std::uint32_t w, std::uint32_t h, int zeroMiB) {
    z_stream z{};
    deflateInit(&z, 9);
    std::string packed;
    auto pack = [&](const std::string& in) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        while (z.avail_in > 0) {
            char out[65536];
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, Z_NO_FLUSH);
            packed.append(out, sizeof out - z.avail_out);
        }
    };
    pack(rgbaRows(w, h));
    const std::string zeros(1 << 20, '\0');
    for (int i = 0; i < zeroMiB; ++i) {
        pack(zeros);
    }
    deflateEnd(&z);
    std::string png = kPngSignature + chunk("IHDR", be32(w) + be32(h) + std::string("\x08\x06\x00\x00\x00", 5));
    for (std::size_t at = 0; at < packed.size(); at += 65536) {
        png += chunk("IDAT", packed.substr(at, 65536));
    }
    return png; // no end: the stream and the file stop short
}

inline std::string le(std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) {
        s += static_cast<char>(v >> (8 * i));
    }
    return s;
}

// A WAV of 8-bit mono samples at `rate`, holding `seconds` of them; its
// header states `byteRate` and, when not 0, claims `claimed` sound bytes.
inline std::string wav(double seconds, std::uint32_t rate, std::uint32_t byteRate, std::uint32_t claimed = 0) {
    const auto held = static_cast<std::uint32_t>(seconds * rate);
    const std::uint32_t size = claimed != 0 ? claimed : held;
    return "RIFF" + le(36 + size, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) + le(byteRate, 4) +
           le(1, 2) + le(8, 2) + "data" + le(size, 4) + std::string(held, '\x80');
}

// A MIDI file of one note: music the mixer would play through a synthesiser.
inline std::string midiFile() {
    const std::string track = std::string("\x00\x90\x3c\x40\x60\x80\x3c\x40", 8) + "\x00\xff\x2f\x00";
    return std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0", 21) + static_cast<char>(track.size()) +
           track;
}

} // namespace robust
