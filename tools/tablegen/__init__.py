"""Generator of the compiled-in nuclear-data tables (see README.md)."""
