/*
 * Sets umask 077 while an object lives, then restores the previous mask.
 */
#include "OwnerOnlyFiles.h"

#include <sys/stat.h>

OwnerOnlyFiles::OwnerOnlyFiles() : m_previous(::umask(077)) {}

OwnerOnlyFiles::~OwnerOnlyFiles()
{
    ::umask(m_previous);
}

void OwnerOnlyFiles::setForProcess()
{
    ::umask(077);
}
