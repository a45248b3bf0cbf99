// SPDX-License-Identifier: GPL-3.0-or-later
// The background pictures read from the program's resources: PNG decoded by the Windows
// Imaging Component to the bitmap the window paints.
//
// What only a real Windows machine can confirm (Wine cannot show it):
// - Windows' own WIC converting the pictures to 24-bit BGR (under Wine that conversion fails,
//   so they are decoded to 32 bits and the pixels copied; a test compares every pixel with
//   res/*.bmp, under Wine only);
// - the pictures stretched over the client area at high DPI and under Windows' own themes.

#include "resources.h"

#include "resource_ids.h"

#include <wincodec.h>

#include <cstddef>
#include <cstring>
#include <vector>

const int ProgramIconId = IDI_PROGRAM;

namespace {

// A COM interface pointer released when it goes.
template <typename T> class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (m_p != nullptr) {
            m_p->Release();
        }
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T* operator->() const { return m_p; }
    T* Get() const { return m_p; }
    T** Out() { return &m_p; }

private:
    T* m_p = nullptr;
};

// COM for this thread while the picture is decoded, when the thread has not got it yet.
class ComScope {
public:
    ComScope() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(m_result)) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT m_result;
};

// The PNG `data` as a 24-bit device-independent section, as LoadImageW makes one from a
// bitmap, decoded by the Windows Imaging Component; nullptr when it cannot be decoded.
HBITMAP DecodePng(const BYTE* data, DWORD size) {
    ComScope com;
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(factory.Out())))) {
        return nullptr;
    }
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    UINT width = 0;
    UINT height = 0;
    if (FAILED(factory->CreateStream(stream.Out())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), size)) ||
        FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr,
                                                WICDecodeMetadataCacheOnDemand, decoder.Out())) ||
        FAILED(decoder->GetFrame(0, frame.Out())) ||
        FAILED(factory->CreateFormatConverter(converter.Out())) ||
        // 32-bit blue, green, red, unused: Wine converts a palette picture to this, not to 24.
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGR,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0) {
        return nullptr;
    }
    std::vector<BYTE> decoded(std::size_t{width} * height * 4);
    if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(decoded.size()),
                                     decoded.data()))) {
        return nullptr;
    }
    // Top-down rows of blue, green, red, each row padded to four bytes, as GDI keeps them.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        return nullptr;
    }
    const std::size_t stride = (std::size_t{width} * 3 + 3) & ~std::size_t{3};
    for (std::size_t y = 0; y < height; ++y) {
        const BYTE* from = decoded.data() + y * width * 4;
        BYTE* to = static_cast<BYTE*>(bits) + y * stride;
        for (std::size_t x = 0; x < width; ++x, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    return bitmap;
}

} // namespace

HBITMAP LoadPicture(HINSTANCE instance, const char* fileName) {
    int id = 0;
    if (std::strcmp(fileName, "main-background.bmp") == 0) {
        id = IDB_MAIN_BACKGROUND;
    } else if (std::strcmp(fileName, "info-background.bmp") == 0) {
        id = IDB_INFO_BACKGROUND;
    } else {
        return nullptr;
    }
    // Kept as PNG, a sixth of the bitmap's size, and decoded to the very same pixels.
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), RT_RCDATA);
    HGLOBAL loaded = found != nullptr ? LoadResource(instance, found) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) {
        return nullptr;
    }
    return DecodePng(static_cast<const BYTE*>(data), SizeofResource(instance, found));
}
