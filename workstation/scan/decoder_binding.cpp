#include "decoder_binding.h"

#include <QFile>

#include <dlfcn.h>

DecoderBinding &Decoder()
{
    static DecoderBinding binding;
    return binding;
}

bool BindDecoder(const QString &libraryPath, QString *error)
{
    DecoderBinding &binding = Decoder();
    binding.Library = nullptr;
    binding.QuorvexImage1 = nullptr;
    binding.Error.clear();
    // By full path: the dynamic loader's search would not look in the program
    // directory, nor in the per-user directory that may stand in for it.
    // Never closed: the decoder stays loaded for the life of the process.
    binding.Library = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (binding.Library == nullptr) {
        const char *why = dlerror();
        binding.Error = why != nullptr && *why != 0 ? QString::fromLocal8Bit(why) : QStringLiteral("?");
        if (error)
            *error = QString::fromLocal8Bit(why);
        return false;
    }
    binding.QuorvexImage1 =
        reinterpret_cast<QuorvexImage1Function>(dlsym(binding.Library, "QuorvexImage1"));
    if (binding.QuorvexImage1 == nullptr) {
        binding.Error = QStringLiteral("%1 has no QuorvexImage1").arg(libraryPath);
        if (error)
            *error = binding.Error;
    }
    return binding.QuorvexImage1 != nullptr;
}
