// The source of the targets that make the precompiled headers; it holds nothing of its own.
