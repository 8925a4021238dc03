#include "embedded_files.h"

#include <QFile>
#include <QFileInfo>

#include "atomic_write.h"

// The resource file is compiled into the same static library, which the
// linker would otherwise drop as unreferenced.
static void initEmbeddedResources()
{
    Q_INIT_RESOURCE(embedded);
}

QByteArray EmbeddedResource(const QString &name, const QString &type)
{
    static const bool initialised = (initEmbeddedResources(), true);
    Q_UNUSED(initialised);
    // Stored under upper-case type and name, so any spelling finds them.
    QFile resource(QStringLiteral(":/%1/%2").arg(type.toUpper(), name.toUpper()));
    if (!resource.open(QIODevice::ReadOnly))
        return QByteArray();
    return resource.readAll();
}

bool ExtractRes(const QString &name, const QString &type, const QString &path)
{
    // Anything already at the path counts, as on the system this was designed
    // for: a directory of that name is not replaced either.
    if (QFileInfo::exists(path))
        return QFileInfo(path).isFile();
    const QByteArray bytes = EmbeddedResource(name, type);
    if (bytes.isNull())
        return false;
    return WriteFileAtomically(path, bytes);
}
