/*
 * Loads the flatbed's picture through ReadRegularFile and then DecodeWholePicture. The first fault
 * stops the load and becomes a TWAIN condition code with a null image.
 */
#include "flatbed_picture.h"

#include "bounded_file.h"
#include "whole_picture.h"

namespace {

TW_UINT16 conditionOf(FileReadFault fault)
{
    switch (fault) {
    // File faults map to distinct codes; every decode fault becomes TWCC_OPERATIONERROR.
    case FileReadFault::None:
        return TWCC_SUCCESS;
    case FileReadFault::Missing:
        return TWCC_FILENOTFOUND;
    case FileReadFault::NotRegularFile:
    case FileReadFault::Unreadable:
        return TWCC_DENIED;
    case FileReadFault::TooLarge:
        return TWCC_OPERATIONERROR;
    }
    // Reached only for a value outside the enum.
    return TWCC_OPERATIONERROR;
}

}  // namespace

FlatbedPicture LoadFlatbedPicture(const QString &path)
{
    FlatbedPicture result;
    const FileBytes file = ReadRegularFile(path, kFlatbedMaxFileBytes);
    if (file.fault != FileReadFault::None) {
        result.condition = conditionOf(file.fault);
        return result;
    }
    WholePicture picture = DecodeWholePicture(file.bytes, kFlatbedMaxPixels);
    if (picture.fault != PictureFault::None) {
        result.condition = TWCC_OPERATIONERROR;
        return result;
    }
    result.image = std::move(picture.image);
    return result;
}
