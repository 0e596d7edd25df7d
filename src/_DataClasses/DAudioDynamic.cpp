/*
 * Copies the name and, when present, makes a separate audio file.
 */
#include "_DataClasses/DAudioDynamic.h"

DAudioDynamic::DAudioDynamic(const DAudioDynamic& other) : name_(other.name_)
{
    if (other.file_)
        file_ = SITE_NEW DAudioFile(*other.file_);
}
