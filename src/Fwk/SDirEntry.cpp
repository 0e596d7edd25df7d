/*
 * Builds one listing entry, either looking up the file type from the joined path or taking a type
 * entry the caller already has.
 */
#include "Fwk/SDirEntry.h"

#include "Fwk/FilePaths.h"
#include "Fwk/FileTypeInfo/CFileTypeManager.h"

#include <utility>

SDirEntry::SDirEntry(std::string folder, std::string name, U64 size, U32 attributes, CTimeStamp created,
                     CTimeStamp modified)
    : folder(std::move(folder)), name(std::move(name)), size(size), attributes(attributes), created(created),
      modified(modified)
{
    // The members must be used here because the parameters of the same names have been moved from.
    // The parts are joined without adding a separator, so the folder must bring its own.
    const std::string path = this->folder + this->name;
    fileType = CFileTypeManager::Get(GetFileExtension(path), path, true);
}

SDirEntry::SDirEntry(std::string folder, std::string name, U64 size, U32 attributes, CTimeStamp created,
                     CTimeStamp modified, Sx<CFileTypeEntry> fileType)
    : folder(std::move(folder)), name(std::move(name)), size(size), attributes(attributes), created(created),
      modified(modified), fileType(std::move(fileType))
{
}
