// Statistics, backup and information windows.
