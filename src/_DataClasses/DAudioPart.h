#pragma once
// One companion file of an audio file: the embedded-audio file that holds its bytes and the
// name it is written out under for a decoder that reads files beside the main one.

#include "Fwk/LUCID.h"

#include <string>

class DAudioPart
{
public:
    DAudioPart(const LUCID& id, const std::string& name) : lucid_(id), name_(name) {}

    LUCID GetLucid() const { return lucid_; }
    std::string GetName() const { return name_; }

private:
    LUCID lucid_;
    std::string name_;
};
