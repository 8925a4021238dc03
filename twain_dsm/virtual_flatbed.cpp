/*
 * Loads the configured picture file and reports it as one scanned image. On failure it reports the
 * loader's condition code instead.
 */
#include "virtual_flatbed.h"

#include "flatbed_picture.h"
#include "manager_settings.h"
#include "twain_records.h"

namespace {

// The scan bed the workstation assumes, 216 mm wide.
constexpr double kBedWidthInches = 216 / 25.4;

// The product name given here is the one the manager matches sources by.
TW_IDENTITY flatbedIdentity()
{
    return MakeIdentity({.majorNum = 1,
                         .minorNum = 0,
                         .language = TWLG_ENGLISH_USA,
                         .country = TWCY_USA,
                         .info = "Picture file scanner 1.0",
                         .protocolMajor = 1,
                         .protocolMinor = 9,
                         .manufacturer = "Orvanta",
                         .productFamily = "Virtual Scanner",
                         .productName = "Virtual Flatbed"});
}

}  // namespace

VirtualFlatbed::VirtualFlatbed() : DataSource(flatbedIdentity()) {}

void VirtualFlatbed::StartScan()
{
    const FlatbedPicture loaded = LoadFlatbedPicture(FlatbedImagePath());
    if (loaded.image.isNull()) {
        Finished(Outcome::Failed, std::nullopt, loaded.condition);
        return;
    }
    const QImage &picture = loaded.image;
    double dpi = FlatbedResolution();
    // A missing, zero, negative or NaN setting makes the picture fill the bed's width: 2550 pixels
    // across give about 300 dpi.
    if (!(dpi > 0))
        dpi = picture.width() / kBedWidthInches;
    std::optional<ScannedImage> image = ScannedImageFromPicture(picture, dpi);
    if (!image) {
        // A picture too large to become an image fails as low memory.
        Finished(Outcome::Failed, std::nullopt, TWCC_LOWMEMORY);
        return;
    }
    Finished(Outcome::Image, std::move(image), TWCC_SUCCESS);
}
