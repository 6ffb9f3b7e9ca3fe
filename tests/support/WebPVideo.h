#pragma once

#include <webp/demux.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// An animated WebP decoded whole: every frame as the canvas shows it.
struct WebPVideo {
    struct Frame {
        std::vector<uint8_t> rgba; // top row first
        int timestamp = 0;         // ms at its end
    };
    int width = 0, height = 0;
    std::vector<Frame> frames;

    // No frames when the bytes are no animation.
    static WebPVideo Decode(const std::string& bytes) {
        WebPVideo video;
        WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
        WebPAnimDecoderOptions options;
        WebPAnimDecoderOptionsInit(&options);
        options.color_mode = MODE_RGBA;
        WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
        if (!decoder)
            return video;
        WebPAnimInfo info;
        WebPAnimDecoderGetInfo(decoder, &info);
        video.width = int(info.canvas_width);
        video.height = int(info.canvas_height);
        while (WebPAnimDecoderHasMoreFrames(decoder)) {
            uint8_t* rgba = nullptr;
            int timestamp = 0;
            if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp))
                break;
            video.frames.push_back({std::vector<uint8_t>(rgba, rgba + size_t(video.width) * size_t(video.height) * 4), timestamp});
        }
        WebPAnimDecoderDelete(decoder);
        return video;
    }
};

} // namespace TestSupport
