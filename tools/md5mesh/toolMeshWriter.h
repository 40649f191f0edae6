// Writers of md5mesh text and md3 binary models from a tool mesh.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct toolMesh;

// Both writers append to the output and return an empty text on success, else what is wrong
// with the mesh for the format. The shader name goes into the file as one token, so it must have
// no blanks or quotes; the engine's 16-bit indices allow at most 65536 vertices.

// One joint at the origin and one mesh with one weight per vertex, in the record layout the
// engine's reader expects; the comment (one line) says how the file was made.
std::string WriteMD5Mesh(const toolMesh& mesh, const std::string& shader, const std::string& comment, std::string* output);
// One frame and one surface; positions must lie within the format's range of +-511.98.
std::string WriteMD3(const toolMesh& mesh, const std::string& shader, std::vector<std::uint8_t>* output);
