// Renders every page of the Win32 wizard and both dialogs to PNG files:
//   win32_screenshots.exe OUTPUT_FOLDER
// Needs a display (scripts/screenshots-windows.sh runs it on its own Xvfb): the pictures
// are copied from the windows as they show there.
#include "Win32Harness.h"

#include "outlook/ReadingWatch.h"

#include <wincodec.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using namespace wizard;
using namespace wizard::win32;

// Runs what is queued, paints included.
void Pump() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool SavePng(HWND window, const std::wstring& path) {
    RECT r{};
    GetClientRect(window, &r);
    const int width = r.right, height = r.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    // What the window shows on the display, its controls included.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    Sleep(200);
    Pump();
    const HDC source = GetDC(window);
    const bool printed = BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCCOPY) != FALSE;
    ReleaseDC(window, source);
    SelectObject(dc, old);
    DeleteDC(dc);

    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
    const bool saved = printed &&
                       SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                                  IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
                       SUCCEEDED(factory->CreateStream(&stream)) &&
                       SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
                       SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
                       SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
                       SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
                       SUCCEEDED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))) &&
                       SUCCEEDED(frame->SetPixelFormat(&format)) &&
                       SUCCEEDED(frame->WritePixels(static_cast<UINT>(height), static_cast<UINT>(width * 4),
                                                    static_cast<UINT>(width * height * 4), static_cast<BYTE*>(bits))) &&
                       SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    for (IUnknown* object : {static_cast<IUnknown*>(frame), static_cast<IUnknown*>(encoder),
                             static_cast<IUnknown*>(stream), static_cast<IUnknown*>(factory)})
        if (object != nullptr)
            object->Release();
    DeleteObject(bitmap);
    return saved;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: win32_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::wstring out = argv[1];
    int failures = 0;
    auto shoot = [&](HWND window, const wchar_t* name) {
        UpdateWindow(window);
        if (!SavePng(window, out + L"\\" + name + L".png")) {
            std::fwprintf(stderr, L"cannot render %ls\n", name);
            ++failures;
        }
    };
    {
        wizard::win32::test::Win32Harness w;
        const wchar_t* names[] = {L"page0-welcome", L"page1-target",  L"page2-folders",
                                  L"page3-options", L"page4-process", L"page5-preview"};
        for (int index = 0; index <= static_cast<int>(Page::Preview); ++index) {
            const Page page = static_cast<Page>(index);
            if (page == Page::Preview)
                w.Click("cbViewXML");
            w.GoTo(page);
            if (page == Page::Process)
                w.Click("btnProcess");
            shoot(w.form.Handle(), names[index]);
        }
        w.GoTo(Page::Save);
        shoot(w.form.Handle(), L"page6-save");
        w.dialogs.FolderAnswers.push_back(w.temp.Path().native());
        w.Click("btnNext");
        shoot(w.form.Handle(), L"page8-finished");

        TfrmContactExistsDlg& question = w.form.frmContactExistsDlg();
        SetWindowTextW(question.Control("lblerrormsg"), L"The contact Ann Lee already exists.");
        ShowWindow(question.Handle(), SW_SHOW);
        shoot(question.Handle(), L"dialog-overwrite");
        ShowWindow(question.Handle(), SW_HIDE);
        ShowWindow(w.form.frmAbout().Handle(), SW_SHOW);
        SetWindowTextW(w.form.frmAbout().Control("lblVersion"), L"Version 0.2.1");
        shoot(w.form.frmAbout().Handle(), L"dialog-about");
        ShowWindow(w.form.frmAbout().Handle(), SW_HIDE);
    }
    {
        // Page 2 while a large data file opens beside the window.
        wizard::win32::test::Win32Harness w{wizard::win32::test::Win32Harness::Beside{}};
        std::atomic<bool> opened{false};
        w.outlook.OnCall([&opened](const std::string& member, int) {
            if (member != "Application.Connect")
                return;
            outlook::ReportReading("C:\\Users\\Ann\\Documents\\Outlook Files\\Outlook.pst", 48213);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!opened && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        w.GoTo(Page::Target);
        w.Click("btnNext");
        w.PumpUntil([] { return false; }, std::chrono::milliseconds(300));
        shoot(w.form.Handle(), L"page2-reading");
        opened = true;
        w.Settle();
    }
    {
        wizard::win32::test::Win32Harness w;
        w.Click("btnCancel");
        shoot(w.form.Handle(), L"page7-cancelled");
    }
    CoUninitialize();
    return failures == 0 ? 0 : 1;
}
