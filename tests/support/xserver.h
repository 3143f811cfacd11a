// A private X server for window tests: Xvfb on a display number it finds free,
// stopped again when the object goes. Tests never touch any other display.
#pragma once

#include <string>
#include <sys/types.h>

namespace Zorvani {
namespace TestSupport {

class PrivateXServer
{
public:
	/** Starts Xvfb with one screen of width x height pixels at 24 bits. */
	PrivateXServer (int width, int height);
	~PrivateXServer ();

	PrivateXServer (const PrivateXServer&) = delete;
	PrivateXServer& operator= (const PrivateXServer&) = delete;

	bool isRunning () const { return pid > 0; }
	/** The display name, ":N". */
	const std::string& getName () const { return name; }

private:
	bool start (const std::string& screen);

	pid_t pid = -1;
	std::string name;
};

/** True when a program of that name is on the PATH. */
bool programExists (const std::string& name);

} // namespace TestSupport
} // namespace Zorvani
