#include "virtual_flatbed.h"

#include <cstring>

#include "flatbed_picture.h"
#include "manager_settings.h"

namespace {

// The scan bed the workstation assumes, 216 mm wide.
constexpr double kBedWidthInches = 216 / 25.4;

template <std::size_t N> void copyText(char (&field)[N], const char *text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

}  // namespace

VirtualFlatbed::VirtualFlatbed() : DataSource(MakeIdentity()) {}

TW_IDENTITY VirtualFlatbed::MakeIdentity()
{
    TW_IDENTITY identity{};
    identity.Version.MajorNum = 1;
    identity.Version.MinorNum = 0;
    identity.Version.Language = 13;  // TWLG_ENGLISH_USA
    identity.Version.Country = TWCY_USA;
    copyText(identity.Version.Info, "Picture file scanner 1.0");
    identity.ProtocolMajor = 1;
    identity.ProtocolMinor = 9;
    identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    copyText(identity.Manufacturer, "Orvanta");
    copyText(identity.ProductFamily, "Virtual Scanner");
    copyText(identity.ProductName, "Virtual Flatbed");
    return identity;
}

void VirtualFlatbed::StartScan()
{
    const FlatbedPicture loaded = LoadFlatbedPicture(FlatbedImagePath());
    if (loaded.image.isNull()) {
        Finished(Outcome::Failed, std::nullopt, loaded.condition);
        return;
    }
    const QImage &picture = loaded.image;
    double dpi = FlatbedResolution();
    if (!(dpi > 0))
        dpi = picture.width() / kBedWidthInches;
    std::optional<ScannedImage> image = ScannedImageFromPicture(picture, dpi);
    if (!image) {
        Finished(Outcome::Failed, std::nullopt, TWCC_LOWMEMORY);
        return;
    }
    Finished(Outcome::Image, std::move(image), TWCC_SUCCESS);
}
