#pragma once
// Printed pages as the interop tests compare them: a document printed as our program prints
// it (each page painted for paper into a PDF), and the pages of a PDF in grey levels as
// pdftoppm renders them.

#include "engine/layout/Box.h"
#include "engine/model/Document.h"
#include "platform/gdi/Canvas.h"
#include "tests/ui/PictureTestTools.h"

#include <cairo-pdf.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vel::test {

// Our print of a document: each page painted for paper into a PDF, pixels drawn as points.
inline void PrintToPdf(TDoc& doc, const std::string& file) {
    std::unique_ptr<gdi::TCanvas> pdf;
    doc.PushFlagOn(flOutput);
    doc.Paint.DirectPaint = true;
    for (TPage* page : doc.Pages) {
        page->ComputePixelRects();
        const double w = page->PixelBounds.Width() * 72.0 / doc.ZoomedResolutionX;
        const double h = page->PixelBounds.Height() * 72.0 / doc.ZoomedResolutionY;
        if (!pdf)
            pdf = gdi::TCanvas::CreatePdf(file, w, h);
        else
            cairo_pdf_surface_set_size(cairo_get_target(pdf->Native()), w, h);
        pdf->SetScale(72.0 / doc.ZoomedResolutionX, 72.0 / doc.ZoomedResolutionY);
        page->Paint(*pdf, 0, 0, nullptr);
        pdf->ShowPage();
    }
    doc.Paint.DirectPaint = false;
    doc.PopFlag();
    if (pdf) pdf->Finish();
}

struct TGrey {
    int Width = 0, Height = 0;
    std::vector<unsigned char> Pixels;
    int At(int x, int y) const { return Pixels[static_cast<size_t>(y * Width + x)]; }
};

// Every page of a PDF in grey levels at the resolution, by one run of pdftoppm.
inline std::vector<TGrey> RenderPages(const std::filesystem::path& pdf, int dpi) {
    const std::filesystem::path stem = pdf.parent_path() / (pdf.stem().string() + "-page");
    RunTool(
        {FindTool({"pdftoppm"}), "-r", std::to_string(dpi), "-gray", pdf.string(), stem.string()});
    std::vector<TGrey> pages;
    for (int n = 1;; ++n) {
        FILE* f = nullptr;
        for (const char* format : {"%d", "%02d", "%03d"}) {
            char number[16];
            std::snprintf(number, sizeof number, format, n);
            if ((f = std::fopen((stem.string() + "-" + number + ".pgm").c_str(), "rb"))) break;
        }
        if (!f) return pages;
        TGrey page;
        int max = 0;
        if (std::fscanf(f, "P5 %d %d %d", &page.Width, &page.Height, &max) == 3 &&
            std::fgetc(f) != EOF) {
            page.Pixels.resize(static_cast<size_t>(page.Width) * page.Height);
            page.Pixels.resize(std::fread(page.Pixels.data(), 1, page.Pixels.size(), f));
        }
        std::fclose(f);
        if (page.Pixels.size() != static_cast<size_t>(page.Width) * page.Height) return pages;
        pages.push_back(std::move(page));
    }
}

} // namespace vel::test
