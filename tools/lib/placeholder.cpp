// Keeps the tools library non-empty until its sources exist.
