#pragma once
// Builds library files (.dvl) in the layout the library database reads:
// header, the files' bytes, then the directory sorted by name without regard
// to case. Used by the tests and the demo data generator.

#include <string>
#include <vector>

#include "platform/Types.h"

class LibraryWriter
{
  public:
    LibraryWriter(std::string libraryName, std::string pathPrefix);

    // Adds a file under its name below the prefix. False for a name that does
    // not fit the 255 characters of an entry, or one added before (letter
    // case aside) that is not deleted.
    bool AddFile(const std::string& name, std::vector<UINT8> bytes, UINT64 ullTime = 0,
                 bool fDeleted = false);

    // The whole library file.
    std::vector<UINT8> Build() const;

    // Writes it to a host path through a temporary file beside it.
    bool Write(const std::string& hostPath) const;

  private:
    struct Entry
    {
        std::string name;
        std::vector<UINT8> bytes;
        UINT64 ullTime;
        bool fDeleted;
    };
    std::string m_libraryName;
    std::string m_pathPrefix;
    std::vector<Entry> m_entries;
};

// The order of the stored directory: letters compared as lower case, every
// other character by its code.
bool LibraryNameLess(const std::string& a, const std::string& b);
