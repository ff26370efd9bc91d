// Streams of a compound (structured-storage) file: the map documents that
// were saved as compound documents keep their document in the root
// storage's stream "Contents".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The eight bytes a compound file begins with.
extern const unsigned char kCompoundFileSignature[8];

// Whether the bytes begin with the compound file signature.
bool HasCompoundFileSignature(const unsigned char* bytes, size_t size);

// Up to maxBytes of the stream named `name` (compared without case) among
// the root storage's entries of the compound file at `path`. Every offset,
// chain and size is checked against the file; false when the file is no
// compound file, holds no such stream or anything is out of place.
bool ReadCompoundFileStream(const char* path, const char* name, std::vector<unsigned char>* out,
                            size_t maxBytes = static_cast<size_t>(-1));
